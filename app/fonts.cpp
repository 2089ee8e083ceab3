#include "app/fonts.h"

#include <QStringList>

namespace tolvek {
namespace {

const QString kDesignFamily = QStringLiteral("ＭＳ Ｐゴシック");

QFont DesignFont(int pixelSize) {
    RegisterFontSubstitutes();
    QFont font(kDesignFamily);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

void RegisterFontSubstitutes() {
    static const bool registered = [] {
        const QStringList standIns{
            QStringLiteral("MS PGothic"),       QStringLiteral("IPAPGothic"),
            QStringLiteral("IPAexGothic"),      QStringLiteral("Noto Sans CJK JP"),
            QStringLiteral("Source Han Sans JP"), QStringLiteral("VL PGothic"),
            QStringLiteral("Takao PGothic"),    QStringLiteral("IPAGothic"),
        };
        QFont::insertSubstitutions(kDesignFamily, standIns);
        return true;
    }();
    (void)registered;
}

QFont FormFont() { return DesignFont(12); }
QFont ControlFont() { return DesignFont(19); }

}  // namespace tolvek
