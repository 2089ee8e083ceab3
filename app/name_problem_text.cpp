/*
 * Words each reason for refusing a name; the byte limit shown comes from kMaxNameBytes, so the
 * message follows the constant.
 */
#include "app/name_problem_text.h"

namespace tolvek {

QString NameProblemText(NameProblem problem) {
    switch (problem) {
        case NameProblem::Empty:
            return QStringLiteral("名前が空です");
        case NameProblem::TooLong:
            return QStringLiteral("名前が長すぎます (Shift-JIS で %1 バイトまでです)")
                .arg(kMaxNameBytes);
        case NameProblem::HoldsEquals:
            return QStringLiteral("名前に「=」は使えません");
        case NameProblem::CutInCharacter:
            // The return below the switch serves this case.
            break;
    }
    return QStringLiteral("名前に Shift-JIS で表せない文字があります");
}

}  // namespace tolvek
