#include "TestSupport.h"

#include <QDir>
#include <QFile>

void FakeShell::inform(QWidget *, const QString &text)
{
    informed << text;
}

bool FakeShell::ask(QWidget *, const QString &caption, const QString &text)
{
    questions << caption + QLatin1Char('|') + text;
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakeShell::reportError(QWidget *, const QString &text)
{
    errors << text;
}

void FakeShell::open(const QUrl &address)
{
    opened << address;
}

void FakeShell::terminate()
{
    ++terminations;
}

ScratchFolder::ScratchFolder() : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

ScratchFolder::~ScratchFolder()
{
    QDir::setCurrent(m_previous);
}

QString builtImage()
{
    return QStringLiteral(PELMARO_IMAGE_FILE);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
