#pragma once

#include <QObject>

class QTableView;

// When the list asks for the current poem to be opened: a left double-click anywhere on the
// grid (a title, the heading, the indicator column, below the rows) whose first click was on the
// grid too, or Return or keypad Enter while the grid has the keyboard. A double-click on a
// search button, whose second click lands on the list that the first one showed, is only a
// click there.
class PoemOpener : public QObject
{
    Q_OBJECT

public:
    explicit PoemOpener(QTableView *grid);

signals:
    void openRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isGridPart(const QObject *object) const;

    QTableView *m_grid;
    // Whether the last mouse press was on the grid since it was last shown.
    bool m_pressedOnGrid = false;
};
