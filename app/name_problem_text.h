#pragma once
// Why a new name cannot be stored, in the words both 計算 and a CSV import use.

#include <QString>

#include "store/roster.h"

namespace tolvek {

QString NameProblemText(NameProblem problem);

}  // namespace tolvek
