// The yardstick for the reader's start-up: the least a Qt Widgets program does to show a list of
// 22 titles in a window of the main window's size.

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QStandardItemModel titles(22, 1);
    for (int row = 0; row < titles.rowCount(); ++row)
        titles.setItem(row, new QStandardItem(QStringLiteral("Vers %1").arg(row + 1)));
    QTableView view;
    view.setWindowTitle(QStringLiteral("Versek"));
    view.setModel(&titles);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.setColumnWidth(0, 625);
    view.resize(702, 549);
    view.show();
    return QApplication::exec();
}
