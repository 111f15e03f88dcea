/*
 * Checks what a TPlanner paints, by sampling pixels, by recording the texts drawn, and by
 * comparing the screen with a fresh painting. A PlannerWindow shows a planner with an exact client
 * size, from which the tests work out where cells and lines must lie. The geometry is shared by
 * them all: label columns of 25 pixels and rows of 16, each followed by a one-pixel line, so the
 * first day column starts at x 52 and the first time row at y 17. Dates are written as dd.MM.yyyy,
 * set once before the tests.
 */
#include "Colors.h"
#include "Conversions.h"
#include "FormatSettings.h"
#include "PaintRecorder.h"
#include "PlannerComp.h"
#include "TestMain.h"

#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

using namespace tolmeca;

namespace {

// qRgb() sets full opacity, as does a pixel read from an opaque image, so the values can be
// compared directly.
const QRgb Working = qRgb(255, 255, 128);
const QRgb Free = qRgb(192, 192, 50);
const QRgb Silver = qRgb(192, 192, 192);
const QRgb Gray = qRgb(128, 128, 128);
const QRgb Black = qRgb(0, 0, 0);

// A shown window with a planner whose client area has a known size.
struct PlannerWindow
{
    // Prepares the window in the order the sizes need: it must be shown before the frame and
    // scroll bar can be measured. 13 December 1999 is a Monday, so the weekly view starts on that
    // very day. The window owns both controls as its children.
    explicit PlannerWindow(TPlannerType type, int clientWidth = 524, int clientHeight = 400)
    {
        window.setWindowTitle(QStringLiteral("paint"));
        planner = new TPlanner(&window);
        // A client area that keeps its size when all rows fit.
        planner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Gives the focus somewhere else to go. It sits below the planner's client area, out of
        // the way of the pixels being tested.
        other = new QLineEdit(&window);
        other->move(0, clientHeight + 40);
        planner->SetDate(EncodeDate(1999, 12, 13));
        planner->SetPlannerType(type);
        window.resize(clientWidth + 100, clientHeight + 100);
        window.show();
        // QVERIFY would merely return from the constructor and let the test go on with a window
        // that is not shown; qFatal ends the run.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
        // Size the control so that its client area is exactly as asked.
        const QSize outer = planner->size() - planner->viewport()->size();
        // The difference between control and viewport is what the frame and scroll bar take, and
        // adding it to the wanted size leaves exactly that size for the viewport.
        planner->setGeometry(0, 0, clientWidth + outer.width(), clientHeight + outer.height());
        QCoreApplication::processEvents();
        planner->setFocus();
        QCoreApplication::processEvents();
    }

    // Renders the viewport into an image of its own, independent of what is on the screen. Pending
    // events should be processed first, so that a change of focus or layout is included.
    QImage Grab()
    {
        planner->viewport()->update();
        return planner->viewport()->grab().toImage();
    }

    QWidget window;
    TPlanner* planner = nullptr;
    QLineEdit* other = nullptr;
};

// Whether the window shows what painting the planner afresh gives.
void VerifyScreenShowsAFullPaint(PlannerWindow& w)
{
    // The screen is read first, as it stands, and only then is the viewport painted into a second
    // image. Painting that scrolls old pixels or updates too small an area leaves a difference
    // between the two. Both are converted to one format, because images of different formats do
    // not compare equal.
    QWidget* viewport = w.planner->viewport();
    const QImage shown = viewport->screen()
                             ->grabWindow(w.window.winId(), viewport->mapTo(&w.window, QPoint()).x(),
                                          viewport->mapTo(&w.window, QPoint()).y(), viewport->width(),
                                          viewport->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage painted = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), painted.size());
    QVERIFY(shown == painted);
}

// Top pixel of a row in client coordinates, for 16-pixel rows with one-pixel lines: with row 30 at
// the top, row 31 starts at 17 + 17 = 34. It does not hold for other line widths or for rows above
// the top one.
int RowTop(const TPlanner& planner, int row)
{
    return 17 + (row - planner.TopRow()) * 17;
}

} // namespace

class PaintTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FormatSettings() = TFormatSettings::FromPattern(QStringLiteral("dd.MM.yyyy"));
    }

    void labelColumnsAndLines()
    {
        PlannerWindow w(ptDaily);
        QCOMPARE(w.planner->viewport()->width(), 524);
        const QImage img = w.Grab();
        // At y 33, 50, 67 and 84 lie the lines under the first four time rows, since 17 + 16 = 33
        // and each row adds 17.
        const int lastY = img.height() - 1;
        // Black minute-column lines at the bottom of each row, x 27 to 51.
        for (int y : {33, 50, 67, 84}) {
            for (int x = 27; x <= 51; ++x)
                QCOMPARE(img.pixel(x, y), Black);
            QCOMPARE(img.pixel(26, y), Silver);
            QCOMPARE(img.pixel(25, y), Silver);
            // The data lines run from x 52 over the black vertical line.
            QCOMPARE(img.pixel(52, y), Gray);
            QCOMPARE(img.pixel(300, y), Gray);
        }
        // The one black vertical line is the first data column's first pixels.
        for (int y : {17, 20, 32, 34, 49, lastY - 1})
            if (img.pixel(52, y) != Gray)
                QCOMPARE(img.pixel(52, y), Black);
        // y 40 lies inside the second row, 34 to 49, which is 0:15 and so outside working hours.
        // The line is one pixel wide, with the fill starting right after it.
        QCOMPARE(img.pixel(52, 40), Black);
        QCOMPARE(img.pixel(53, 40), Free);
        // Between the hour and minute columns nothing is painted.
        for (int y : {0, 8, 16, 17, 25, 33, 200})
            QCOMPARE(img.pixel(25, y), Silver);
        // No line in the header row, along its bottom or in the hour column.
        for (int x : {0, 20, 30, 51, 100, 400})
            QCOMPARE(img.pixel(x, 16), Silver);
        for (int y : {33, 50, 67})
            for (int x = 0; x <= 24; ++x)
                QCOMPARE(img.pixel(x, y), Silver);
        // The single day column ends exactly at the client width.
        QCOMPARE(w.planner->ColWidths(2), 524 - 25 - 25 - 3);
        // The column is 471 pixels wide and covers x 52 to 522; its line takes 523, the last pixel
        // of the client area.
        QCOMPARE(img.pixel(522, 40), Free);
        QCOMPARE(img.pixel(523, 40), Gray);
    }

    // A row counts as working when its start lies from 8:00 to 17:30, both included. At 15 minutes
    // the 17:30 row is thus still coloured and 17:45 is not; at 60 minutes 17:00 is the last one.
    void workingHours_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("working");
        QTest::newRow("15: 7:45 before") << 15 << "7:45" << false;
        QTest::newRow("15: 8:00 first") << 15 << "8:00" << true;
        QTest::newRow("15: 12:15 middle") << 15 << "12:15" << true;
        QTest::newRow("15: 17:30 ends exactly at day end") << 15 << "17:30" << true;
        QTest::newRow("15: 17:45 after") << 15 << "17:45" << false;
        QTest::newRow("60: 7:00 before") << 60 << "7:00" << false;
        QTest::newRow("60: 8:00") << 60 << "8:00" << true;
        QTest::newRow("60: 17:00") << 60 << "17:00" << true;
        QTest::newRow("60: 18:00") << 60 << "18:00" << false;
    }

    void workingHours()
    {
        QFETCH(int, scale);
        QFETCH(QString, time);
        QFETCH(bool, working);
        PlannerWindow w(ptWeekly);
        TPlannerOptions options = DefaultPlannerOptions();
        options.Scale = static_cast<std::uint8_t>(scale);
        w.planner->SetOptions(options);
        // The time alone is day 0, which the view does not show, but only the row is used and that
        // depends on the time alone.
        const int row = w.planner->TimeToCell(StrToTime(time)).Row;
        w.planner->SetTopRow(row - 2);
        // Selected cells are painted in the highlight colour, so the current cell is moved to the
        // first row, away from the row being sampled.
        w.planner->SetCurrentCell(2, 1);
        const QImage img = w.Grab();
        const int y = RowTop(*w.planner, row) + 8;
        for (int col = 2; col < w.planner->ColCount(); ++col) {
            // Ten pixels into each day column, whose pitch is its width plus the line; together
            // with 8 pixels down, this stays clear of the lines.
            const int x = 52 + (col - 2) * (w.planner->ColWidths(2) + 1) + 10;
            QCOMPARE(img.pixel(x, y), working ? Working : Free);
        }
    }

    void selectedCells_data()
    {
        QTest::addColumn<bool>("plannerFocused");
        QTest::newRow("planner focused") << true;
        QTest::newRow("another control focused") << false;
    }

    // A selection must hide the working-hours colours and look the same whether or not the planner
    // has the focus. Rows 31 and 32 are free and 33 and 34 are working time, so both backgrounds
    // are covered.
    void selectedCells()
    {
        QFETCH(bool, plannerFocused);
        PlannerWindow w(ptWeekly);
        w.planner->SetTopRow(30);
        // 7:30 to 8:15 spans free and working rows.
        w.planner->SetSelection({2, 31, 3, 34});
        if (!plannerFocused)
            w.other->setFocus();
        QCoreApplication::processEvents();
        const QImage img = w.Grab();
        const QRgb highlight = clHighlight(w.planner).rgb();
        for (int row = 31; row <= 34; ++row)
            for (int col = 2; col <= 3; ++col)
                QCOMPARE(img.pixel(52 + (col - 2) * (w.planner->ColWidths(2) + 1) + 10, RowTop(*w.planner, row) + 8),
                         highlight);
        // Neighbours keep their own colours: column 4 at 7:30 is free, and row 35 of column 2, at
        // 8:30, is working time.
        QCOMPARE(img.pixel(52 + 2 * (w.planner->ColWidths(2) + 1) + 10, RowTop(*w.planner, 31) + 8), Free);
        QCOMPARE(img.pixel(52 + 10, RowTop(*w.planner, 35) + 8), Working);
    }

    void rightAndBottomStrips()
    {
        // 525 leaves (525 - 57) mod 5 = 3 pixels right of the last day column.
        PlannerWindow w(ptWeekly, 525, 500);
        TPlannerOptions options = DefaultPlannerOptions();
        options.Scale = 60;
        w.planner->SetOptions(options);
        QCoreApplication::processEvents();
        const int width = w.planner->ColWidths(2);
        QCOMPARE(width, (525 - 57) / 5);
        const QImage img = w.Grab();
        // 468 / 5 gives 93 pixels a day, so the cells with their lines end at 52 + 5 * 94 = 522
        // and x 522 to 524 stay uncovered.
        const int cellsEnd = 52 + 5 * (width + 1);
        QCOMPARE(cellsEnd, 522);
        for (int x = cellsEnd; x < 525; ++x)
            QCOMPARE(img.pixel(x, 30), Silver);
        // 25 rows of 17 pixels end at 425; below them the planner's colour.
        QCOMPARE(img.pixel(100, 424), Gray);
        for (int y : {425, 450, 499})
            for (int x : {0, 30, 100, 524})
                QCOMPARE(img.pixel(x, y), Silver);
    }

    // The lines between data cells are chosen from the control's colour, so that they remain
    // visible on a white planner as well as a silver one.
    void dataLineColourFollowsColor_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QRgb>("line");
        QTest::newRow("silver gives gray lines") << QColor(clSilver) << Gray;
        QTest::newRow("white gives silver lines") << QColor(Qt::white) << Silver;
    }

    void dataLineColourFollowsColor()
    {
        QFETCH(QColor, color);
        QFETCH(QRgb, line);
        PlannerWindow w(ptWeekly);
        w.planner->SetColor(color);
        const QImage img = w.Grab();
        QCOMPARE(img.pixel(200, 33), line);
        QCOMPARE(img.pixel(52 + w.planner->ColWidths(2), 100), line);
        // The gaps of the label columns show the control's colour.
        QCOMPARE(img.pixel(25, 100), color.rgb());
        // The lines in the minute column stay black whatever the control's colour.
        QCOMPARE(img.pixel(40, 33), Black);
    }

    void noLinesWithoutLineWidth_data()
    {
        QTest::addColumn<int>("lineWidth");
        QTest::addColumn<int>("options");
        QTest::newRow("line width 0") << 0 << 63;
        // Clears the four lowest option bits while the line width stays 1, so the lines must
        // vanish because of the options alone.
        QTest::newRow("no line options") << 1 << (63 & ~0xF);
    }

    void noLinesWithoutLineWidth()
    {
        QFETCH(int, lineWidth);
        QFETCH(int, options);
        PlannerWindow w(ptDaily);
        w.planner->SetGridLineWidth(lineWidth);
        // TPlanner has its own SetOptions() for planner options, which hides the grid's, so the
        // base class has to be named.
        w.planner->TStringGrid::SetOptions(TGridOptions(static_cast<std::uint32_t>(options)));
        // Without lines row 40 starts at 16 + 39 * 16 = 640, which keeps the highlighted current
        // cell out of the sampled range.
        w.planner->SetCurrentCell(2, 40);
        const QImage img = w.Grab();
        // Rows are adjacent: 16 pixels each, the first data row from y 16.
        QCOMPARE(img.pixel(200, 16), Free);
        QCOMPARE(img.pixel(200, 32), Free);
        QCOMPARE(img.pixel(25, 20) == Black || img.pixel(25, 20) == Gray, false);
        QCOMPARE(img.pixel(50, 20) == Black, false);
        // These 284 pixels cover 18 rows, 0:00 to 4:15, all free time, so any other colour in the
        // column must be a line.
        for (int y = 16; y < 300; ++y)
            QVERIFY2(img.pixel(200, y) == Free, qPrintable(QStringLiteral("y %1").arg(y)));
    }

    void focusRectangle_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("defaultDrawing");
        QTest::addColumn<bool>("expectFrame");
        QTest::newRow("focused") << true << true << true;
        QTest::newRow("not focused") << false << true << false;
        QTest::newRow("focused, no default drawing") << true << false << false;
    }

    void focusRectangle()
    {
        QFETCH(bool, focused);
        QFETCH(bool, defaultDrawing);
        QFETCH(bool, expectFrame);
        PlannerWindow w(ptDaily);
        w.planner->SetCurrentCell(2, 3);
        if (!focused)
            w.other->setFocus();
        // Turning default drawing off must remove the frame even while the planner has the focus,
        // as the third data row expects.
        w.planner->SetDefaultDrawing(defaultDrawing);
        QCoreApplication::processEvents();
        const QImage img = w.Grab();
        // The current cell is drawn selected; a dotted inverting frame marks
        // some of its border pixels with another colour.
        const QRect cell(52, RowTop(*w.planner, 3), w.planner->ColWidths(2), 16);
        const QRgb fill = img.pixel(cell.center());
        int changed = 0;
        for (int x = cell.left(); x <= cell.right(); ++x)
            changed += img.pixel(x, cell.top()) != fill;
        // A dotted frame changes about every second pixel of the top edge. A quarter of the width,
        // 117 of 471 pixels, tells it from no frame without depending on the exact dot pattern.
        QCOMPARE(changed > cell.width() / 4, expectFrame);
    }

    // With default drawing off the cells are left to the handler, which must still be called for
    // each visible cell, labels and header included, with the cell's rectangle without its lines.
    void defaultDrawingOffStillRaisesOnDrawCell()
    {
        PlannerWindow w(ptWeekly);
        w.planner->SetDefaultDrawing(false);
        // A set, because painting may ask for the same cell more than once and only the cells
        // reached matter.
        QSet<QPair<int, int>> cells;
        QRect fullRect;
        w.planner->OnDrawCell = [&](TStringGrid*, int col, int row, const QRect& rect, TGridDrawState) {
            cells.insert({col, row});
            if (col == 3 && row == 5)
                fullRect = rect;
        };
        w.Grab();
        // Rounds up, since a row cut off at the bottom is drawn too: 383 pixels below the header
        // hold 22 whole rows and part of another, so 399 / 17 gives 23.
        const int visibleRows = (400 - 17 + 16) / 17;
        QCOMPARE(cells.size(), 7 * (1 + visibleRows));
        QVERIFY(cells.contains({0, 0}));
        QVERIFY(cells.contains({6, w.planner->TopRow()}));
        QCOMPARE(fullRect, QRect(52 + w.planner->ColWidths(2) + 1, 17 + 4 * 17, w.planner->ColWidths(3), 16));
        // Nothing of the planner's own drawing: no working-hours fill.
        const QImage img = w.Grab();
        QVERIFY(img.pixel(100, 25) != Free);
    }

    void labelTexts()
    {
        PlannerWindow w(ptDaily);
        w.planner->SetTopRow(39); // 9:30, inside the 9 o'clock hour
        const auto recorder = PaintRecorder::Render(w.planner->viewport());
        // Keeps one entry per drawing of a text, so the length of a list shows how often it was
        // drawn and its values whether it was bold.
        QHash<QString, QList<bool>> boldByText;
        for (const PaintRecorder::Text& t : recorder->Texts())
            boldByText[t.String].append(t.Font.bold());
        // The hour shows once per hour, bold, not in rows whose hour is above.
        QVERIFY(!boldByText.contains(QStringLiteral("9")));
        // Row 41 is the only visible row that starts hour 10. Its three other rows hold the same
        // hour text in their cells but must not draw it.
        QCOMPARE(boldByText.value(QStringLiteral("10")), QList<bool>{true});
        QCOMPARE(boldByText.value(QStringLiteral("11")), QList<bool>{true});
        QVERIFY(boldByText.contains(QStringLiteral(":30")));
        for (bool bold : boldByText.value(QStringLiteral(":00")))
            QVERIFY(!bold);
        QCOMPARE(boldByText.value(QStringLiteral("13.12.1999 Mon")), QList<bool>{false});
    }

    // Positive steps scroll down and negative ones up. The sequences return close to the start, so
    // rows that left the view have to be painted again.
    void scrollingShowsWhatAFullPaintShows_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("one row down") << QList<int>{1};
        QTest::newRow("down and back up") << QList<int>{3, -2, 1, -1};
        QTest::newRow("a page and more") << QList<int>{30, -25};
    }

    void scrollingShowsWhatAFullPaintShows()
    {
        QFETCH(QList<int>, steps);
        PlannerWindow w(ptWeekly);
        std::vector<std::unique_ptr<TTaskObject>> tasks;
        // The first two tasks share Monday and overlap from 1:00 to 2:00. Together with the long
        // Wednesday task they cross many row borders, so scrolling cuts through them at the edges
        // of the view.
        for (const auto& [day, from, to] : {std::tuple{0, "0:30", "2:00"}, std::tuple{0, "1:00", "4:15"},
                                           std::tuple{2, "0:00", "9:00"}, std::tuple{3, "5:45", "6:00"}}) {
            auto task = std::make_unique<TTaskObject>(0);
            task->Start = EncodeDate(1999, 12, 13) + day + StrToTime(QLatin1String(from));
            task->Finish = EncodeDate(1999, 12, 13) + day + StrToTime(QLatin1String(to));
            tasks.push_back(std::move(task));
        }
        w.planner->Items().AddTasks(std::move(tasks));
        w.planner->SetSelection({3, 4, 4, 12});
        QCoreApplication::processEvents();
        for (int step : steps) {
            w.planner->verticalScrollBar()->setValue(w.planner->verticalScrollBar()->value() + step);
            // Lets each step reach the screen before the next. Otherwise several steps could merge
            // into one repaint, and the intermediate scrolling would not be tested.
            QCoreApplication::processEvents();
        }
        VerifyScreenShowsAFullPaint(w);
    }

    // What the window shows after a change of the view, the header row
    // included, is what painting the planner afresh gives.
    void viewChangesShowWhatAFullPaintShows_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("scale");
        QTest::newRow("a week later") << 7 << 15;
        // One day before Monday the 13th is Sunday the 12th, whose week starts on Monday the 6th,
        // so the whole header changes.
        QTest::newRow("a day earlier") << -1 << 15;
        QTest::newRow("another scale") << 0 << 30;
    }

    void viewChangesShowWhatAFullPaintShows()
    {
        QFETCH(int, days);
        QFETCH(int, scale);
        PlannerWindow w(ptWeekly);
        w.planner->SetDate(w.planner->ViewDate() + days);
        TPlannerOptions options = w.planner->PlannerOptions();
        options.Scale = static_cast<std::uint8_t>(scale);
        w.planner->SetOptions(options);
        QCoreApplication::processEvents();
        VerifyScreenShowsAFullPaint(w);
    }

    // A height of 400 shows 23 rows. At 15 minutes they end with 5:30, so hours 0 to 5 appear; at
    // 60 minutes each row starts an hour, from 0 to 22, the last one partly cut off.
    void hourLabelsPerScale_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QStringList>("hours");
        QTest::newRow("15 minutes") << 15 << QStringList{"0", "1", "2", "3", "4", "5"};
        QTest::newRow("60 minutes") << 60 << QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                                                         "11", "12", "13", "14", "15", "16", "17", "18", "19",
                                                         "20", "21", "22"};
    }

    void hourLabelsPerScale()
    {
        QFETCH(int, scale);
        QFETCH(QStringList, hours);
        PlannerWindow w(ptDaily);
        TPlannerOptions options = DefaultPlannerOptions();
        options.Scale = static_cast<std::uint8_t>(scale);
        w.planner->SetOptions(options);
        const auto recorder = PaintRecorder::Render(w.planner->viewport());
        // Only hour labels are drawn bold, so the font picks them out among minutes and headers.
        // The list keeps the order of drawing, which must run from top to bottom.
        QStringList bold;
        for (const PaintRecorder::Text& t : recorder->Texts())
            if (t.Font.bold())
                bold.append(t.String);
        QCOMPARE(bold, hours);
    }
};

TOLMECA_TEST_MAIN(PaintTest)
#include "tst_paint.moc"
