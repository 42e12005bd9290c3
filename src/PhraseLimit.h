#pragma once

#include <QObject>

class QClipboard;
class QLineEdit;

// Keeps the phrase box responsive whatever the user pastes: a paste (keys, the context menu, the
// middle button) or a drop that would make the phrase longer than MaxLength characters is
// refused whole, never cut, and `refused` tells so once the event is over. A phrase that long
// can still mean something with wildcards; ten times that takes the box minutes to lay out.
class PhraseLimit : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype MaxLength = 1'000'000;

    explicit PhraseLimit(QLineEdit *box);

    // What the user is told when a text of `length` characters was refused.
    static QString refusal(qsizetype length);

signals:
    void refused(qsizetype length);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // False, and `refused` to come, when `text` added (in place of the selection, where it
    // replaces it) would make the phrase too long.
    bool admits(const QString &text, bool replacesSelection = true);
    void pasteFromClipboard();

    QLineEdit *m_box;
};
