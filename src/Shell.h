#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

class QWidget;

// What the windows need from the desktop around them: messages and questions, handing an
// address to the user's programs, ending the application and the time of day. The program uses
// DesktopShell; tests pass one that records and answers.
class Shell
{
public:
    virtual ~Shell() = default;

    // An information message with one OK button, titled with the application's title.
    virtual void inform(QWidget *parent, const QString &text) = 0;
    // A question with Yes and No buttons; true for Yes.
    virtual bool ask(QWidget *parent, const QString &caption, const QString &text) = 0;
    // The application's general error report: a failure no handler caught.
    virtual void reportError(QWidget *parent, const QString &text) = 0;
    // Hands an address to the program the desktop chooses for it; the outcome is not reported.
    virtual void open(const QUrl &address) = 0;
    // Ends the event loop after the current event, without closing the windows first.
    virtual void terminate() = 0;
    virtual QDateTime now() const = 0;
};

class DesktopShell : public Shell
{
public:
    static const QString ApplicationTitle;

    void inform(QWidget *parent, const QString &text) override;
    bool ask(QWidget *parent, const QString &caption, const QString &text) override;
    void reportError(QWidget *parent, const QString &text) override;
    void open(const QUrl &address) override;
    void terminate() override;
    QDateTime now() const override;
};
