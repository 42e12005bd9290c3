#pragma once

#include <QTableView>

class ErrorBoundary;
namespace store { class DataSource; }

// The list of titles: one column of titles, a row indicator beside them. Home and End go to the
// first and last title (in a one-column table they would only go to the row's first and last
// cell, where the cursor already is), and a press in the indicator strip makes its row current,
// as a press on the title does. Whenever the list takes the keyboard, a screen reader hears its
// current title too, not only the list's name. Its headers draw the heading and the row
// indicator that the model gives for the screen alone (TitleGridModel::HeaderShownRole).
class TitleGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TitleGrid(QWidget *parent = nullptr);

    // Shows the titles of `model` in their look: blue on white, the heading bold, rows of one
    // fixed height, the current row marked only by the indicator while the list has no focus.
    void showTitles(QAbstractItemModel *model);
    // Shows the titles of `source`'s result set and keeps the list's current row and the result
    // set's one and the same, whichever of them moves; reads and moves run inside `boundary`.
    void bind(store::DataSource &source, ErrorBoundary &boundary);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // Makes `row` current in the list, unless it is already or there is none.
    void showCurrentRow(int row);
};
