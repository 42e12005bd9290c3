/*
 * Fills the about page in two passes: first each label's text colour is set through its palette,
 * then the product's details are written.
 */
#include "AboutPage.h"

#include "Product.h"
#include "ui_Unit1.h"

#include <QLabel>
#include <QPalette>

namespace {

void paint(QLabel *label, const QColor &colour)
{
    // Starts from the label's own palette, so only the text colour changes and its other colours
    // stay.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

void fillAboutPage(Ui::TForm1 &form, const Product &product, const QPalette &platform)
{
    const QColor teal(0x00, 0x80, 0x80);
    paint(form.Label1, platform.color(QPalette::Link));
    paint(form.Label2, platform.color(QPalette::Highlight));
    // The casts give the list a single element type, which a braced list in a range-for needs.
    for (QLabel *label : {form.Label3, form.Label4, static_cast<QLabel *>(form.Label5),
                          static_cast<QLabel *>(form.Label6), static_cast<QLabel *>(form.Label7),
                          static_cast<QLabel *>(form.Label8), static_cast<QLabel *>(form.Label9)})
        paint(label, teal);
    paint(form.Label13, QColor(0x80, 0x00, 0x80));

    form.Label2->setText(QStringLiteral("Készítette: %1.").arg(product.makerName));
    form.Label3->setText(product.postalAddress);
    form.Label4->setText(QStringLiteral("Tel.: %1.").arg(product.telephone));
    form.Label5->setText(QStringLiteral("E-mail: ") + product.email);
    // Entries 0 to 2 are read unconditionally, so the product must hold three addresses.
    form.Label6->setText(product.webAddresses[0]);
    form.Label7->setText(product.webAddresses[1]);
    form.Label8->setText(product.webAddresses[2]);
    form.Label13->setText(product.advert);
}
