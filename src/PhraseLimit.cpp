#include "PhraseLimit.h"

#include "EditMenu.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>

#include <utility>

PhraseLimit::PasteTexts PhraseLimit::PasteTexts::system()
{
    return {[] { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); },
            []() -> std::optional<QString> {
                const QClipboard *clipboard = QGuiApplication::clipboard();
                if (!clipboard->supportsSelection())
                    return std::nullopt;
                return clipboard->text(QClipboard::Selection);
            }};
}

PhraseLimit::PhraseLimit(QLineEdit *box, PasteTexts pasted)
    : QValidator(box), m_box(box), m_pasted(std::move(pasted))
{
    box->setMaxLength(int(MaxLength + 1));
    box->setValidator(this);
    // The box undoes a change its validator finds invalid, and says so.
    connect(box, &QLineEdit::inputRejected, this, &PhraseLimit::refuse);
    box->installEventFilter(this);
    m_kept = box->text();
    connect(box, &QLineEdit::textChanged, this, &PhraseLimit::holdLimit);
}

// Every change the validator weighs stays within the limit. One that goes round it, a text set
// on the box (as Qt's own accessible interface for a text box does with what a screen reader
// writes), is undone here, whole, and refused the same way.
void PhraseLimit::holdLimit(const QString &text)
{
    if (text.size() <= MaxLength) {
        m_kept = text;
        return;
    }
    m_box->setText(m_kept);
    refuse();
}

QString PhraseLimit::refusal()
{
    const QLocale hungarian(QLocale::Hungarian, QLocale::Hungary);
    return QStringLiteral("A keresendő kifejezés legfeljebb %1 karakter lehet, ezért a beírt vagy "
                          "beillesztett szöveg nem került a mezőbe.")
            .arg(hungarian.toString(MaxLength));
}

QValidator::State PhraseLimit::validate(QString &text, int &) const
{
    return text.size() <= MaxLength ? Acceptable : Invalid;
}

void PhraseLimit::refuse()
{
    if (m_refusalPending)
        return;
    m_refusalPending = true;
    QMetaObject::invokeMethod(
            this,
            [this] {
                m_refusalPending = false;
                // Told only where the box kept what it held: a text set by the program itself
                // is not undone, and was not the user's to be refused.
                if (m_box->text().size() <= MaxLength)
                    emit refused();
            },
            Qt::QueuedConnection);
}

bool PhraseLimit::admits(const QString &text, bool replacesSelection)
{
    const qsizetype replaced = replacesSelection ? m_box->selectedText().size() : 0;
    if (m_box->text().size() - replaced + text.size() <= MaxLength)
        return true;
    refuse();
    return false;
}

void PhraseLimit::pasteFromClipboard()
{
    if (admits(m_pasted.clipboard(), true))
        m_box->paste();
}

bool PhraseLimit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_box || m_box->isReadOnly())
        return QValidator::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
            pasteFromClipboard();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // On X11 the middle button pastes the selection, beside the box's own selection.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) {
            if (const std::optional<QString> selection = m_pasted.selection();
                selection && !admits(*selection, false))
                return true;
        }
        break;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // A drop goes in where it falls, beside the selection; the box's own text only moves.
        // Refused here, the drag tells its source that nothing was taken.
        if (drop->source() != m_box && drop->mimeData()->hasText()
            && !admits(drop->mimeData()->text(), false)) {
            drop->ignore();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu: {
        // The box's menu, its paste command weighing the clipboard like the keys.
        QMenu *menu = createEditMenu(m_box, [this] { pasteFromClipboard(); });
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    default:
        break;
    }
    return QValidator::eventFilter(watched, event);
}
