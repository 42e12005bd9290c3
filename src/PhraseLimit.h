#pragma once

#include <QValidator>

#include <functional>
#include <optional>

class QLineEdit;

// Keeps the phrase box responsive whatever the user puts into it: a change that would make the
// phrase longer than MaxLength characters is refused whole, never cut, and `refused` tells so
// once the event is over. A phrase that long can still mean something with wildcards; ten
// times that takes the box minutes to lay out.
//
// The limit holds where every change of the box's text passes: as its validator, which Qt asks
// after each insertion, however it came (keys, a paste, a drop, an input method, a screen
// reader, undo and redo). The validator only answers; the box undoes a change it refuses and
// says so (QLineEdit::inputRejected), and that is when the refusal is told. The box takes at
// most one character more than the limit, so that what it undoes is never more than that. A
// text from the clipboard or a drag is also weighed before it reaches the box: a screen reader
// is then never told of an insertion that is undone, and a drag refused is left to its source. A
// text set on the box, which no validator weighs, is put back whole when it goes past the limit.
class PhraseLimit : public QValidator
{
    Q_OBJECT

public:
    static constexpr qsizetype MaxLength = 1'000'000;

    // What a paste puts into the box: the clipboard's text and, where the system has one (X11),
    // the selection, which the middle button pastes. The program's are the system's own.
    struct PasteTexts
    {
        std::function<QString()> clipboard;
        std::function<std::optional<QString>()> selection; // none where the system has none
        static PasteTexts system();
    };

    explicit PhraseLimit(QLineEdit *box, PasteTexts pasted = PasteTexts::system());

    // What the user is told when a text was refused.
    static QString refusal();

    State validate(QString &text, int &position) const override;

signals:
    void refused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // False, and `refused` to come, when `text` added (in place of the selection, where it
    // replaces it) would make the phrase too long.
    bool admits(const QString &text, bool replacesSelection);
    void pasteFromClipboard();
    // Tells of a refusal once the event is over (a message box must not open inside a drop or
    // a key press), once however many checks refused it.
    void refuse();

    // Puts back what the box held when a text longer than the limit was set on it.
    void holdLimit(const QString &text);

    QLineEdit *m_box;
    QString m_kept; // the box's text, within the limit
    PasteTexts m_pasted;
    bool m_refusalPending = false;
};
