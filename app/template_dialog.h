#pragma once
// The report template editor: the template as plain text, the seventeen placeholders to insert
// at the cursor, and a preview of the report the window's current inputs would give.

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/string_list.h"

class QListWidget;
class QPlainTextEdit;

namespace tolvek {

struct UnsaveableCharacter {
    QString character;
    int position;  // in UTF-16 units, as a text cursor counts
};

// The first character of `text` that a CP932 file cannot hold (it would be saved as "?"), or
// a NUL, which would end the template there.
std::optional<UnsaveableCharacter> FirstCharacterNotSaveable(const QString& text);

class TemplateDialog : public QDialog {
public:
    // Fills a template text (CP932, each line followed by CR LF) with the current inputs.
    using Fill = std::function<std::string(std::string_view templateText)>;
    // Saves the edited template; false keeps the dialog open with the text as it is.
    using Save = std::function<bool(const TStringList& lines)>;

    TemplateDialog(const TStringList& lines, Fill fill, Save save, QWidget* parent);

    // The edited text as the template's lines.
    TStringList Lines() const;

    QPlainTextEdit* Editor;
    QListWidget* Placeholders;
    QPlainTextEdit* Preview;

    void accept() override;

private:
    void ShowPreview();
    void InsertPlaceholder(const QString& placeholder);
    void WarnNotSaveable(const UnsaveableCharacter& found);

    Fill fill_;
    Save save_;
};

}  // namespace tolvek
