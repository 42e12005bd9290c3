#include "PhraseLimit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>

PhraseLimit::PhraseLimit(QLineEdit *box) : QObject(box), m_box(box)
{
    box->installEventFilter(this);
}

QString PhraseLimit::refusal(qsizetype length)
{
    const QLocale hungarian(QLocale::Hungarian, QLocale::Hungary);
    return QStringLiteral("A beillesztett szöveg túl hosszú (%1 karakter). A keresendő kifejezés "
                          "legfeljebb %2 karakter lehet, ezért a szöveg nem került a mezőbe.")
            .arg(hungarian.toString(length), hungarian.toString(MaxLength));
}

bool PhraseLimit::admits(const QString &text, bool replacesSelection)
{
    const qsizetype replaced = replacesSelection ? m_box->selectedText().size() : 0;
    const qsizetype length = m_box->text().size() - replaced + text.size();
    if (length <= MaxLength)
        return true;
    // Told after the event: a message box must not open inside a drop or a key press.
    QMetaObject::invokeMethod(
            this, [this, size = text.size()] { emit refused(size); }, Qt::QueuedConnection);
    return false;
}

void PhraseLimit::pasteFromClipboard()
{
    if (admits(QGuiApplication::clipboard()->text(QClipboard::Clipboard)))
        m_box->paste();
}

bool PhraseLimit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_box || m_box->isReadOnly())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
            pasteFromClipboard();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // On X11 the middle button pastes the selection.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
            && QGuiApplication::clipboard()->supportsSelection()
            && !admits(QGuiApplication::clipboard()->text(QClipboard::Selection), false))
            return true;
        break;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // A drop goes in where it falls, beside the selection; the box's own text only moves.
        if (drop->source() != m_box && drop->mimeData()->hasText()
            && !admits(drop->mimeData()->text(), false)) {
            drop->ignore();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu: {
        // The box's own menu, with its paste command checked like the keys.
        QMenu *menu = m_box->createStandardContextMenu();
        if (auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
            disconnect(paste, &QAction::triggered, m_box, &QLineEdit::paste);
            connect(paste, &QAction::triggered, this, &PhraseLimit::pasteFromClipboard);
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
