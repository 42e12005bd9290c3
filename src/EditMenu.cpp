// A text box's menu made of the program's own actions.

#include "EditMenu.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>

namespace {

// The command's words as Qt's own menu for a text box says them, and the keys that do the same
// where menus show keys.
QString words(const char *text, QKeySequence::StandardKey keys = QKeySequence::UnknownKey)
{
    QString shown = QCoreApplication::translate("QLineEdit", text);
    if (keys != QKeySequence::UnknownKey
        && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
        shown += QLatin1Char('\t') + QKeySequence(keys).toString(QKeySequence::NativeText);
    return shown;
}

QAction *add(QMenu *menu, const QString &text, const char *name, const char *iconName,
             bool enabled, std::function<void()> act)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    if (const QIcon icon = QIcon::fromTheme(QLatin1String(iconName)); !icon.isNull())
        action->setIcon(icon);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, menu, std::move(act));
    return action;
}

} // namespace

QMenu *createEditMenu(QLineEdit *box, std::function<void()> paste)
{
    auto *menu = new QMenu(box);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const bool writable = !box->isReadOnly();
    const bool shown = box->echoMode() == QLineEdit::Normal;
    const bool selected = box->hasSelectedText();
    if (writable) {
        add(menu, words("&Undo", QKeySequence::Undo), "edit-undo", "edit-undo",
            box->isUndoAvailable(), [box] { box->undo(); });
        add(menu, words("&Redo", QKeySequence::Redo), "edit-redo", "edit-redo",
            box->isRedoAvailable(), [box] { box->redo(); });
        menu->addSeparator();
        add(menu, words("Cu&t", QKeySequence::Cut), "edit-cut", "edit-cut", selected && shown,
            [box] { box->cut(); });
    }
    add(menu, words("&Copy", QKeySequence::Copy), "edit-copy", "edit-copy", selected && shown,
        [box] { box->copy(); });
    if (writable) {
        add(menu, words("&Paste", QKeySequence::Paste), "edit-paste", "edit-paste",
            !QGuiApplication::clipboard()->text().isEmpty(), std::move(paste));
        add(menu, words("Delete"), "edit-delete", "edit-delete", selected,
            [box] { box->del(); });
    }
    if (!menu->isEmpty())
        menu->addSeparator();
    add(menu, words("Select All", QKeySequence::SelectAll), "select-all", "edit-select-all",
        !box->text().isEmpty() && box->selectedText().size() < box->text().size(),
        [box] { box->selectAll(); });
    // Qt adds a menu of Unicode's direction marks only where the user's language is written
    // from right to left; the reader's is Hungarian.
    return menu;
}
