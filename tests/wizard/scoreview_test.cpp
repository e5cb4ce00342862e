// The score view: wrapping at its width, scrolling to any line, selecting and copying.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <string>

#include "platform/textlist.h"
#include "wizard/scoreview.h"

namespace pictone {

// Qt Test runs each private slot as one test. The tests declare their TextList before their
// ScoreView, so the list outlives the view that was given a pointer to it.
class ScoreViewTest : public QObject {
    Q_OBJECT

  private slots:
    void wrapsLongLinesAtItsWidth();
    void scrollsToTheLastLine();
    void selectsWithMouseAndKeysAndCopies();
    void forgetsItsLines();

  private:
    static TextList Lines(std::initializer_list<std::string> lines) {
        TextList list;
        for (const std::string& line : lines) {
            list.Append(line);
        }
        return list;
    }
};

void ScoreViewTest::wrapsLongLinesAtItsWidth() {
    const TextList lines = Lines({std::string(80, 'a'), "", "short", std::string(81, 'b')});
    ScoreView view;
    view.resize(800, 200);
    view.show();
    view.SetLines(&lines);
    QCOMPARE(view.LineCount(), std::size_t{4});
    QCOMPARE(view.RowCount(), std::size_t{4});  // everything fits

    // Narrow: 80 characters need several rows; an empty line still takes one.
    const qreal charWidth = QFontMetricsF(view.font()).horizontalAdvance(QLatin1Char('M'));
    // Room for 40 characters: their width rounded up, 6 pixels more, the scroll bar and the frame
    // on both sides.
    view.resize(static_cast<int>(std::ceil(40 * charWidth)) + 6 +
                    view.verticalScrollBar()->sizeHint().width() + 2 * view.frameWidth(),
                200);
    QApplication::processEvents();
    // At 40 a row, 80 characters take 2 rows, the empty line and "short" 1 each, and 81 characters
    // 40 + 40 + 1, so 3.
    QCOMPARE(view.RowCount(), std::size_t{2 + 1 + 1 + 3});
}

void ScoreViewTest::scrollsToTheLastLine() {
    TextList lines;
    for (int i = 0; i < 100000; ++i) {
        lines.Append(std::to_string(i));
    }
    ScoreView view;
    view.resize(300, 200);
    view.show();
    view.SetLines(&lines);
    QCOMPARE(view.FirstVisibleRow(), std::size_t{0});
    QTest::keyClick(view.viewport(), Qt::Key_End, Qt::ControlModifier);
    // How many rows fit in the window depends on the font, so this is only a lower bound; the
    // scroll bar check pins the very end.
    QVERIFY(view.FirstVisibleRow() > 99000);
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    QTest::keyClick(view.viewport(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view.FirstVisibleRow(), std::size_t{0});
}

void ScoreViewTest::selectsWithMouseAndKeysAndCopies() {
    const TextList lines = Lines({"*COLR\"A(FF0000)\"", "", "@A T0"});
    ScoreView view;
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SetLines(&lines);
    // Mouse positions follow from the font: column n is at 3 + n * charWidth, and 2 pixels down
    // lands inside a row. The first line's 'A' is column 6, after *COLR and the quote.
    const qreal charWidth = QFontMetricsF(view.font()).horizontalAdvance(QLatin1Char('M'));
    const int rowHeight = view.fontMetrics().lineSpacing();
    // From before the 'A' of the first line to after the 'A' of the third.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPointF(3 + 6 * charWidth, 2).toPoint());
    QTest::mouseMove(view.viewport(), QPointF(3 + 2 * charWidth, 2 * rowHeight + 2).toPoint());
    // A drag needs a move with the left button held, so this event is built by hand with
    // LeftButton among its pressed buttons.
    QMouseEvent move(QEvent::MouseMove, QPointF(3 + 2 * charWidth, 2 * rowHeight + 2),
                     view.viewport()->mapToGlobal(QPointF(3 + 2 * charWidth, 2 * rowHeight + 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QCOMPARE(view.SelectedText(), QStringLiteral("A(FF0000)\"\n\n@A"));
    // Shift+Right moves the free end of the selection by one, which adds the space after the 'A'.
    QTest::keyClick(view.viewport(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(view.SelectedText(), QStringLiteral("A(FF0000)\"\n\n@A "));
    QTest::keyClick(view.viewport(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("A(FF0000)\"\n\n@A "));
    QTest::keyClick(view.viewport(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view.SelectedText(), QStringLiteral("*COLR\"A(FF0000)\"\n\n@A T0"));
    // Enter and Escape are not the view's: they go on to the window.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // A key event starts out accepted, so finding it not accepted shows that the view passed it
    // on.
    QApplication::sendEvent(&view, &enter);
    QVERIFY(!enter.isAccepted());
}

void ScoreViewTest::forgetsItsLines() {
    const TextList lines = Lines({"one", "two"});
    ScoreView view;
    view.SetLines(&lines);
    view.SelectAll();
    // Taking the lines away must also drop the selection made just before.
    view.SetLines(nullptr);
    QCOMPARE(view.LineCount(), std::size_t{0});
    QCOMPARE(view.RowCount(), std::size_t{0});
    QCOMPARE(view.SelectedText(), QString());
}

}  // namespace pictone

// Supplies a main that creates the QApplication; the moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(pictone::ScoreViewTest)
#include "scoreview_test.moc"
