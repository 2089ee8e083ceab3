#include "app/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace tolvek {
namespace {

const QString kDesignFamily = QStringLiteral("ＭＳ Ｐゴシック");

// The family the fonts name, decided once per process. Naming a family that is not installed
// makes Qt ask fontconfig for a fresh fallback list for every script the window's texts use
// (Latin, kana, kanji, ...), a costly search each; naming the installed stand-in lets every
// control find its font at once. Stand-ins are tried in the order they are registered.
const QString& ResolvedFamily() {
    static const QString family = [] {
        RegisterFontSubstitutes();
        const QStringList installed = QFontDatabase::families();
        const auto isInstalled = [&installed](const QString& name) {
            return installed.contains(name, Qt::CaseInsensitive);
        };
        if (isInstalled(kDesignFamily)) {
            return kDesignFamily;
        }
        for (const QString& standIn : QFont::substitutes(kDesignFamily)) {
            if (isInstalled(standIn)) {
                return standIn;
            }
        }
        return kDesignFamily;  // no stand-in either: Qt's own fallback search decides
    }();
    return family;
}

QFont DesignFont(int pixelSize) {
    QFont font(ResolvedFamily());
    font.setPixelSize(pixelSize);
    // Full hinting: the font's own hints shape the glyphs at the window's small pixel sizes,
    // keeping the strokes of kanji crisp. It also spares FreeType's automatic hinter, whose
    // analysis of a large Japanese font costs some 2 ms before the first text can be shown.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

}  // namespace

void RegisterFontSubstitutes() {
    static const bool registered = [] {
        const QStringList standIns{
            QStringLiteral("MS PGothic"),         QStringLiteral("IPAPGothic"),
            QStringLiteral("IPAexGothic"),        QStringLiteral("Noto Sans CJK JP"),
            QStringLiteral("Source Han Sans JP"), QStringLiteral("VL PGothic"),
            QStringLiteral("Takao PGothic"),      QStringLiteral("IPAGothic"),
        };
        QFont::insertSubstitutions(kDesignFamily, standIns);
        return true;
    }();
    (void)registered;
}

QFont FormFont() {
    return DesignFont(12);
}
QFont ControlFont() {
    return DesignFont(19);
}

}  // namespace tolvek
