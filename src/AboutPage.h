#pragma once

// The about page: the maker's card, filled from the product's settings.

struct Product;
class QPalette;
namespace Ui { class TForm1; }

// Writes the maker's card of `product` into the about page's labels of `form`, in the page's
// colours: the heading and the maker's line in `platform`'s colours for hot-tracked links and
// highlighted menu items, the address, telephone and links in teal, the advert in purple.
void fillAboutPage(Ui::TForm1 &form, const Product &product, const QPalette &platform);
