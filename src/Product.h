#pragma once

#include <QString>
#include <QUrl>

// What whoever ships the program chooses at build time: the collection it carries and the
// maker's card on the about page.
struct Product
{
    QString dataImage;   // where start-up reads the collection from
    QString makerName;
    QString postalAddress;
    QString telephone;
    QString email;
    QString webAddresses[3]; // each a host's root, ending in a slash
    QString googlePlayDeveloperId;
    QString advert;

    // The settings this build was configured with.
    static Product built();

    QUrl mailAddress() const;
    QUrl googlePlayPage() const;
};
