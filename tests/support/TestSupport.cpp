#include "TestSupport.h"

#include <QDir>
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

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

Product testProduct(const QString &image)
{
    Product product;
    product.dataImage = image;
    product.makerName = "Kiss Anna";
    product.postalAddress = "9999 Próbafalva, Teszt utca 2.";
    product.telephone = "+36 99 999 9999";
    product.email = "kiss.anna@pelda.example";
    product.webAddresses[0] = "http://egy.example/";
    product.webAddresses[1] = "http://ketto.example/";
    product.webAddresses[2] = "https://harom.example/";
    product.googlePlayDeveloperId = "Kiss Anna Ágnes";
    product.advert = "Programot írok bárkinek.";
    return product;
}

Reader::Reader(const Product &product)
    : form(std::make_unique<TForm1>(shell, product)),
      detail(new TForm2(form->dataSource(), form.get()))
{
    shell.clock = QDateTime(QDate(2026, 12, 15), QTime(9, 8, 7));
    form->setDetailWindow(detail);
}

void Reader::start()
{
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void whenModal(QWidget *window, std::function<void()> act)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, window, act] {
        if (QApplication::activeModalWidget() != window)
            return;
        poll->stop();
        poll->deleteLater();
        act();
        window->close();
    });
    poll->start(10);
}
