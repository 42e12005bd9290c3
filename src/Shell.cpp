/*
 * Serves the windows' requests through Qt's modal message boxes, the desktop's address handler and
 * the event loop. A message or question holds its caller in exec() until answered, while timers
 * and queued events still run; terminate() returns at once.
 */
#include "Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

const QString DesktopShell::ApplicationTitle = QStringLiteral("Pelmaro");

void DesktopShell::inform(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, ApplicationTitle, text, QMessageBox::Ok, parent);
    // Set by hand, so the wording does not depend on a Qt translation being loaded.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

bool DesktopShell::ask(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Igen"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nem"));
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the box counts as No, so ask() returns false; Enter takes the default,
    // Yes.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void DesktopShell::reportError(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

void DesktopShell::open(const QUrl &address)
{
    QDesktopServices::openUrl(address);
}

void DesktopShell::terminate()
{
    // Queued, so that it also works before the event loop has started (a failed start-up runs
    // while the main window is first shown).
    QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

QDateTime DesktopShell::now() const
{
    // Local time, which can jump backwards when the system clock is set.
    return QDateTime::currentDateTime();
}
