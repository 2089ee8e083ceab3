#pragma once
// The small layer that gives Qt's widgets the behaviour the form relies on:
//  - number and name boxes are QLineEdit: textChanged runs on every change, typed or set, and
//    setting the text a box already holds runs nothing;
//  - TComboBox reports only the user's own changes (typing, picking) and never completes,
//    inserts or folds case, nor selects an entry by itself when its editing finishes;
//  - TMemo holds CR LF text, appends at the cost of the appended text and passes key presses
//    to the form before handling them;
//  - TRadioGroup is a captioned row of exclusive choices with an item index, whose mnemonics
//    choose at once;
//  - Anchors keep controls at fixed distances from the edges they are anchored to.
// Text crosses into and out of every widget as CP932 bytes.

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculation.h"

class QButtonGroup;

namespace tolvek {

std::string TextOf(const QLineEdit* edit);
void SetText(QLineEdit* edit, std::string_view cp932);

// The type buttons' captions, in radio index order, from the one table of player types.
QStringList PlayerTypeCaptions();

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    // The font is given first so that the caption and the items are laid out once, in it.
    TRadioGroup(const QString& caption, const QStringList& items, const QFont& font,
                QWidget* parent);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QAbstractButton* Item(int index) const;

protected:
    // An item's mnemonic (Alt+1 ... Alt+5) chooses the item at once; the focus leaving an item
    // gives the Tab stop back to the checked one.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QButtonGroup* buttons_;

    // Tab into the group lands on the checked button.
    void KeepTabOnCheckedButton();
    void MakeCheckedButtonTheTabStop();
};

// A box for a whole number, alike in every window that asks for one:
//  - its number is right-aligned;
//  - it takes plain key presses only: an input method never composes in it, so digits arrive
//    half-width whatever the input method's state;
//  - full-width digits and minus signs become half-width as they arrive, typed or pasted, so
//    that the box shows and counts them; any other character stays as it came;
//  - a screen reader reads its whole text (as every line edit of the program; see
//    accessibility.h).
// It has no meta-object of its own: to Qt and to assistive technology it is a QLineEdit.
class TNumberBox : public QLineEdit {
public:
    explicit TNumberBox(QWidget* parent);
};

// Makes full-width digits and minus signs in `box` half-width as they arrive, typed, pasted or
// committed by an input method, as a number box does.
void TakeDigitsHalfWidth(QLineEdit* box);

// Cleans a number box as the calculation does before it uses the box or stores a player: text
// that does not read, or reads negative, becomes "0" in the box; anything else stays as typed.
CleanNumber CleanBox(QLineEdit* box);

// Item data role under which list models may give an entry's original CP932 bytes, so that an
// entry picked from a list is looked up by exactly the bytes it came from.
inline constexpr int kCp932Role = Qt::UserRole + 1;

class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent);
    std::string Text() const;
    void SetText(std::string_view cp932);

signals:
    // The user typed into the text or picked an entry (the text is already the entry's).
    void Change();
};

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    // Handlers that see a key before the memo does and may change or swallow it. They are called
    // directly, never queued, since they answer through their reference parameter.
    using KeyDownHandler = std::function<void(int& key, Qt::KeyboardModifiers shift)>;
    using KeyPressHandler = std::function<void(QChar& ch)>;

    explicit TMemo(QWidget* parent);

    // Before the memo handles a key; setting `key` to 0 swallows it.
    template <class Receiver>
    void SetOnKeyDown(Receiver* receiver, void (Receiver::*handler)(int&, Qt::KeyboardModifiers)) {
        onKeyDown_ = [receiver, handler](int& key, Qt::KeyboardModifiers shift) {
            (receiver->*handler)(key, shift);
        };
    }
    // For a key that produces a character, before it is inserted; setting `ch` to 0 swallows it.
    template <class Receiver>
    void SetOnKeyPress(Receiver* receiver, void (Receiver::*handler)(QChar&)) {
        onKeyPress_ = [receiver, handler](QChar& ch) { (receiver->*handler)(ch); };
    }

    // The memo's lines, joined by CR LF.
    std::string Text() const;
    // Adds `cp932` after the memo's text (a CR LF in it starts a new line), then puts the caret
    // at the end with nothing selected and scrolls it into view.
    void AppendAndShowEnd(std::string_view cp932);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    KeyDownHandler onKeyDown_;
    KeyPressHandler onKeyPress_;
};

enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

// Keeps each registered control's distance to the right and bottom edges of its parent when
// it is anchored there, stretching it when it is anchored on both sides. Distances are taken
// whenever a control is placed through SetBounds.
class Anchors : public QObject {
public:
    explicit Anchors(QWidget* client);
    void Add(QWidget* control, int anchors);
    void SetBounds(QWidget* control, int left, int top, int width, int height);
    void SetBounds(QWidget* control, const QRect& bounds) {
        SetBounds(control, bounds.x(), bounds.y(), bounds.width(), bounds.height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        int anchors;
        int right;   // distance from the control's right edge to the client's
        int bottom;  // distance from the control's bottom edge to the client's
    };
    void Record(Entry& entry) const;
    void Apply(const Entry& entry) const;
    Entry* Find(QWidget* control);

    QWidget* client_;
    std::vector<Entry> entries_;
};

}  // namespace tolvek
