/*
 * Opens the program's dialogs and its main window with wide sample data and fails if a visible
 * control's text does not fit in the space its style leaves for it. A table row carries a factory,
 * the test builds and shows the form, and CutTexts walks the form's widgets and compares the two
 * sizes that the Room helpers work out. The weekly planner paints its own headers, so a separate
 * test finds the header cells by hit testing and does the sum itself. Forms must be on screen
 * before they are measured, as hidden widgets are passed over.
 */
#include "Conversions.h"
#include "DateTime.h"
#include "Fonts.h"
#include "FormChild.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "Planner.h"
#include "TaskFrm.h"
#include "TaskOptFrm.h"
#include "PrintFrm.h"
#include "ProgramFixture.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

using namespace tolmeca;

using MakeForm = std::function<std::unique_ptr<QWidget>()>;
// Lets a table column hold a factory. The data function runs to its end before the first row is
// tested, so a row stores how to make its form and the form itself is built in textsShowWhole.
Q_DECLARE_METATYPE(MakeForm)

namespace {

// Two-digit days and hours, so that dates and times are as wide as they get.
TDateTime SampleStart()
{
    return EncodeDate(2026, 12, 16) + EncodeTime(10, 45, 0, 0);
}

std::unique_ptr<TKaTaskObject> SampleTask()
{
    auto task = std::make_unique<TKaTaskObject>(0);
    task->Start = SampleStart();
    // 10:45 plus 12:30 is 23:15 on the same day, so the finish has two-digit hours and minutes as
    // well.
    task->Finish = SampleStart() + EncodeTime(12, 30, 0, 0);
    task->Description = QStringLiteral("Board meeting");
    task->RemindEvery = 45;
    task->TaskType = 1;
    return task;
}

// Measures as a mnemonic text is drawn: a single ampersand takes no width, so "Pre&view" counts as
// "Preview". Line breaks count as blanks, because the text is taken as one line.
int TextWidth(const QWidget& widget, const QString& text)
{
    return widget.fontMetrics().size(Qt::TextSingleLine | Qt::TextShowMnemonic, text).width();
}

// Both sizes are in pixels. A text is whole when Needed is no larger than Available in width and
// in height; equal sizes still fit.
struct Room
{
    QSize Needed;
    QSize Available;
};

// A line edit's own test for whether it shows its whole text: the text and a
// pixel for the cursor within the contents less a margin of 2 pixels at each
// side.
Room LineEditRoom(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    // A frameless edit gets a line width of 0; with the style's frame width it would seem to have
    // less room than it has.
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit).marginsRemoved(edit.textMargins());
    const QFontMetrics metrics = edit.fontMetrics();
    // With contents 100 wide, 96 pixels are available, so a text of 95 just fits with its cursor
    // pixel and one of 96 is reported.
    return {{metrics.horizontalAdvance(edit.displayText()) + 1, metrics.height()},
            {contents.width() - 4, contents.height()}};
}

Room ButtonRoom(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // Check boxes have a contents rectangle of their own, which leaves out the box. Every other
    // button that comes here is measured as a push button.
    const bool check = qobject_cast<const QCheckBox*>(&button) != nullptr;
    const QRect contents = button.style()->subElementRect(
        check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, &button);
    return {{TextWidth(button, button.text()), button.fontMetrics().height()}, contents.size()};
}

// Measures the item at index as if it were the one shown in the closed list, so the selection need
// not change to test the other items.
Room ComboRoom(const QComboBox& list, int index)
{
    QStyleOptionComboBox option;
    option.initFrom(&list);
    option.editable = list.isEditable();
    option.frame = list.hasFrame();
    const QRect field = list.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &list);
    const int icon = list.itemIcon(index).isNull() ? 0 : list.iconSize().width() + 4;
    return {{icon + TextWidth(list, list.itemText(index)), list.fontMetrics().height()}, field.size()};
}

// Every text of the form's shown controls that does not show whole.
QStringList CutTexts(QWidget& form)
{
    QStringList cut;
    // Adds a line to cut when either dimension is too small. A widget without a name is reported
    // under its parent's name; the parent is there because findChildren returns descendants of the
    // form and not the form itself.
    const auto check = [&cut](const QWidget& widget, const QString& text, const Room& room) {
        if (room.Needed.width() > room.Available.width() || room.Needed.height() > room.Available.height())
            cut << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                       .arg(widget.objectName().isEmpty() ? widget.parentWidget()->objectName() : widget.objectName(), text)
                       .arg(room.Needed.width())
                       .arg(room.Needed.height())
                       .arg(room.Available.width())
                       .arg(room.Available.height());
    };
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        // A widget on a tab page that is not current is not visible either, so a page must be
        // brought to the front before its texts count.
        if (!widget->isVisible())
            continue;
        // Labels without text are skipped. Tool buttons are abstract buttons too, but the next
        // branch turns them away and no later one takes them, so their texts are not measured.
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
            const QRect contents = label->contentsRect().marginsRemoved(QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
            check(*label, label->text(),
                  {{TextWidth(*label, label->text()), label->fontMetrics().height()}, contents.size()});
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
                   button && !qobject_cast<const QToolButton*>(button)) {
            check(*button, button->text(), ButtonRoom(*button));
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            check(*edit, edit->displayText(), LineEditRoom(*edit));
        } else if (const auto* list = qobject_cast<const QComboBox*>(widget)) {
            // Every item is checked, since the user may select a longer one than the form opens
            // with.
            for (int i = 0; i < list->count(); ++i)
                check(*list, list->itemText(i), ComboRoom(*list, i));
        }
    }
    return cut;
}

// The columns' extents in the header row, found the way the mouse finds cells.
std::map<int, QRect> HeaderCells(const TPlanner& planner)
{
    // Probes each x along the top pixel row and widens the column's rectangle by one pixel per
    // hit: hits from 50 to 149 give x 50 and width 100. The rectangles are one pixel high at y 0,
    // so they intersect another rectangle only where that reaches the top row.
    std::map<int, QRect> cells;
    for (int x = 0; x < planner.ClientWidth(); ++x) {
        int col = -1, row = -1;
        planner.MouseToCell(x, 0, col, row);
        if (row != 0 || col < 0)
            continue;
        QRect& cell = cells[col];
        cell = cell.isNull() ? QRect(x, 0, 1, 1) : cell.united(QRect(x, 0, 1, 1));
    }
    return cells;
}

} // namespace

class TestFormFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void textsShowWhole_data();
    void textsShowWhole();
    void weeklyHeadersShowWholeAtDefaultSize();

private:
    // Lives from initTestCase to cleanupTestCase, so every form in between is made and destroyed
    // while it exists.
    std::unique_ptr<ProgramScope> m_program;
};

void TestFormFit::initTestCase()
{
    // Done before any form exists, because the widths measured later depend on the fonts in place.
    RegisterFontSubstitutes();
    m_program = std::make_unique<ProgramScope>();
}

void TestFormFit::cleanupTestCase()
{
    m_program.reset();
}

void TestFormFit::textsShowWhole_data()
{
    QTest::addColumn<MakeForm>("make");

    QTest::newRow("task dialog") << MakeForm([] {
        auto form = std::make_unique<TTaskForm>();
        form->LoadTask(*SampleTask());
        return std::unique_ptr<QWidget>(std::move(form));
    });
    QTest::newRow("options dialog") << MakeForm([] {
        auto form = std::make_unique<TTaskOptionsForm>();
        // The braces clear the fields that are not set below, so the dialog does not load random
        // values.
        TPlannerOptions options{};
        options.WeekStart = 2;
        options.WeekEnd = 2;
        options.DayStart = EncodeTime(9, 15, 0, 0);
        options.DayEnd = EncodeTime(17, 30, 0, 0);
        options.Scale = 15;
        form->LoadOptions(options);
        return std::unique_ptr<QWidget>(std::move(form));
    });
    QTest::newRow("print dialog") << MakeForm([] {
        return std::unique_ptr<QWidget>(std::make_unique<TPrintForm>(QStringLiteral("Print Preview"), QStringLiteral("Pre&view"),
                                                                      QStringLiteral("Wednesday 16 December – Tuesday 22 December 2026")));
    });
    // Calls the selection handler directly instead of clicking, so the window shows the task's
    // details without the task being in a planner.
    QTest::newRow("main window with a selected task") << MakeForm([] {
        auto form = std::make_unique<TMainForm>();
        const auto task = SampleTask();
        task->Description = QStringLiteral("Review the release notes");
        form->DoSelectTask(Child<TPlanner>(*form, "DailyPlanner"), task.get());
        return std::unique_ptr<QWidget>(std::move(form));
    });
}

void TestFormFit::textsShowWhole()
{
    QFETCH(MakeForm, make);
    const std::unique_ptr<QWidget> form = make();
    // Showing comes first: on a form that is not shown CutTexts would find no visible widget, and
    // the test would pass without measuring anything.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QStringList cut = CutTexts(*form);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestFormFit::weeklyHeadersShowWholeAtDefaultSize()
{
    // The text stands 3 pixels inside its cell and is clipped 3 pixels before
    // the cell's end; the step button covers the end of the last day.
    constexpr int TextInset = 3;
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The weekly planner's page must be current, so that the planner is shown and has its real
    // size when its cells are probed.
    Child<QTabWidget>(form, "PageControl")->setCurrentWidget(Child<QWidget>(form, "TabSheet2"));
    TPlanner* planner = Child<TPlanner>(form, "WeeklyPlanner");
    planner->SetDate(EncodeDate(2026, 12, 14));
    // Lets pending events run, so that what SetDate has queued is handled before the geometry is
    // read.
    QTest::qWait(0);
    QVERIFY(planner->NextButton());
    const QRect stepButton = planner->NextButton()->geometry();
    const std::map<int, QRect> cells = HeaderCells(*planner);
    // Every column must have been hit; otherwise cells.at below would throw for a missing one. The
    // loop then leaves out the headers of columns 0 and 1.
    QCOMPARE(static_cast<int>(cells.size()), planner->ColCount());
    for (int col = 2; col < planner->ColCount(); ++col) {
        const QString header = planner->Cells(col, 0);
        const QRect cell = cells.at(col);
        int end = cell.x() + cell.width() - TextInset;
        // For a cell at x 100, 80 wide, the room ends at 177 and the text starts at 103, which
        // leaves 74 pixels. A step button at 160 would bring the end down to 160 and leave 57.
        if (stepButton.intersects(cell))
            end = std::min(end, stepButton.x());
        const int textEnd = cell.x() + TextInset + planner->fontMetrics().horizontalAdvance(header);
        QVERIFY2(textEnd <= end, qPrintable(QStringLiteral("\"%1\" ends at %2, its room at %3").arg(header).arg(textEnd).arg(end)));
    }
}

TOLMECA_TEST_MAIN(TestFormFit)
#include "tst_formfit.moc"
