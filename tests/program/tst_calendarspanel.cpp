/*
 * Drives the dock that lists calendars through a running main window and compares the list, the
 * planners and the store after user-like input. init() writes a calendar file with three calendars
 * and four tasks of today into a temporary folder; each test then calls Open() itself, so it can
 * pass settings. Names() and Shown() turn the list and a planner into string lists that one
 * comparison can check. A modal dialog blocks the call that opens it, so its answer has to be
 * queued with WhenModal() or AnswerInput() beforehand.
 */
#include "Calendar.h"
#include "CalendarStore.h"
#include "CalendarsPanel.h"
#include "DateTime.h"
#include "KaObjects.h"
#include "MainFrm.h"
#include "MenuInput.h"
#include "MessageRecorder.h"
#include "PointControl.h"
#include "ProgramFixture.h"
#include "TaskRecordMapping.h"
#include "TestMain.h"

#include <QColorDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace tolmeca;

namespace {

// Both colours are opaque, so a pixel read back from a grabbed widget can equal them exactly.
// name() turns them into the text the store is given, here "#1d3557".
const QColor Navy(0x1d3557);
const QColor Yellow(0xf4d35e);

// Makes a task of one hour in local time: hour 9 gives 09:00 to 10:00. The hour must lie between 0
// and 23, since QTime(24, 0) is invalid.
tolmeca::TaskRecord TodayAt(int hour, const QString& description, qint64 calendar)
{
    tolmeca::TaskRecord record;
    record.start = QDateTime(QDate::currentDate(), QTime(hour, 0));
    record.finish = record.start.addSecs(3600);
    record.description = description;
    record.calendar = calendar;
    return record;
}

// What a planner shows: "description HH:mm", sorted.
QStringList Shown(TPlanner* planner)
{
    QStringList tasks;
    for (const auto& item : planner->Items().List()) {
        // The cast is unchecked, so it holds only while the planner's items carry TKaTaskObject
        // tasks.
        const auto* task = static_cast<const TKaTaskObject*>(item->Task.get());
        tasks << task->Description + QLatin1Char(' ') + ToQDateTime(task->Start).toString(QStringLiteral("HH:mm"));
    }
    // Sorting makes the result independent of the order in which the planner holds its items; the
    // description comes first in the text and so decides the order.
    tasks.sort();
    return tasks;
}

// Runs the steps on the next modal widget once its own loop runs.
void WhenModal(std::function<void(QWidget*)> steps)
{
    // A zero timer fires when an event loop next runs, which should be that of the dialog about to
    // open. If events are processed earlier, no modal widget is found and the check fails. The
    // steps are moved into the lambda because they run after this function has returned.
    QTimer::singleShot(0, qApp, [steps = std::move(steps)] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY2(modal, "no dialog is open");
        steps(modal);
    });
}

void AnswerInput(const QString& text)
{
    // The text is captured by value, as the caller's string may be gone by the time the dialog is
    // up.
    WhenModal([text](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        QVERIFY(dialog);
        dialog->setTextValue(text);
        dialog->accept();
    });
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each of its data rows, so a
// calendar hidden, renamed or deleted in one case is back in the next.
class CalendarsPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void panelListsTheCalendars();
    void hidingTakesTasksOutOfBothPlanners_data();
    void hidingTakesTasksOutOfBothPlanners();
    void boxesTakeTheirCalendarsColours();
    void newRenameAndColourFromTheMenu();
    void menuKeyAndMnemonics();
    void deleteSaysHowManyTasksGo_data();
    void deleteSaysHowManyTasksGo();
    void panelIsKeptAsTheUserLeftIt();

private:
    void Open(QSettings* settings = nullptr);
    // The panel is fetched from the window on each use and not kept, because a test may close the
    // window and open another one.
    TCalendarsPanel* Panel() const { return m_form->CalendarsPanel(); }
    QListWidget* List() const { return Panel()->List(); }
    TPlanner* Daily() const { return m_form->findChild<TPlanner*>(QStringLiteral("DailyPlanner")); }
    TPlanner* Weekly() const { return m_form->findChild<TPlanner*>(QStringLiteral("WeeklyPlanner")); }
    QStringList Names() const;
    QPoint CheckBoxOf(int row) const;
    TPointControl* BoxOf(const QString& description) const;

    // Members are destroyed from last to first, so even without cleanup() the window goes before
    // the calendar attached to it, and the calendar before the folder that holds its file.
    std::unique_ptr<ProgramScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TCalendar> m_calendar;
    std::unique_ptr<MessageRecorder> m_messages;
    std::unique_ptr<TMainForm> m_form;
    // Ids under which the store knows the three calendars, set anew by init(). They stay valid
    // when a calendar is renamed, which a name or row number would not show.
    qint64 m_first = 0, m_work = 0, m_family = 0;
};

void CalendarsPanelTest::init()
{
    m_scope = std::make_unique<ProgramScope>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    auto store = std::make_unique<tolmeca::CalendarStore>(m_dir->filePath(QStringLiteral("Home.sqlite")));
    // A new store is expected to hold one calendar already, which the list shows as "Home";
    // front() depends on it.
    m_first = store->calendars().front().id;
    m_work = store->addCalendar(QStringLiteral("Work"), Navy.name()).id;
    m_family = store->addCalendar(QStringLiteral("Family"), Yellow.name()).id;
    // Work gets two tasks and the other calendars one each, which gives the delete question both
    // of its forms, "its 2 tasks" and "its task".
    store->add(TodayAt(9, QStringLiteral("Review"), m_first));
    store->add(TodayAt(10, QStringLiteral("Standup"), m_work));
    store->add(TodayAt(12, QStringLiteral("Planning"), m_work));
    store->add(TodayAt(11, QStringLiteral("Swim"), m_family));
    // Ownership of the store passes to the calendar here, so the tests reach it through
    // m_calendar->Store() from now on.
    m_calendar = std::make_unique<TCalendar>(std::move(store));
}

void CalendarsPanelTest::cleanup()
{
    // The window has to go first, as it was given a bare pointer to the calendar. The calendar
    // follows before the folder, so that the store is gone when its file is removed.
    CloseMainForm(m_messages, m_form);
    m_calendar.reset();
    m_dir.reset();
    m_scope.reset();
}

// Attaches the settings before the calendar, so the window already has the user's choices when the
// calendars arrive.
void CalendarsPanelTest::Open(QSettings* settings)
{
    OpenMainForm(m_messages, m_form);
    if (settings)
        m_form->AttachSettings(settings);
    m_form->AttachCalendar(m_calendar.get());
    // Item rectangles, clicks and grabbed pixels need a window that is really on screen and laid
    // out, hence the wait and the extra round of events.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCoreApplication::processEvents();
}

// Gives one text for each row in list order, such as "Work [ ]" for a hidden calendar. It is not
// sorted, so comparisons check the order of the calendars too.
QStringList CalendarsPanelTest::Names() const
{
    QStringList names;
    for (int row = 0; row < List()->count(); ++row)
        names << List()->item(row)->text() + (List()->item(row)->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
    return names;
}

// Finds the middle of a row's check box by asking the list's style, since its place differs
// between styles. The result is in viewport coordinates, as visualItemRect() is, so clicks must go
// to the viewport.
QPoint CalendarsPanelTest::CheckBoxOf(int row) const
{
    QStyleOptionViewItem option;
    option.initFrom(List());
    option.rect = List()->visualItemRect(List()->item(row));
    // The style lays out check box, icon and text together; leaving one of them out could move the
    // rectangle away from where the box is drawn.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    // A list whose icon size was never set reports an invalid size, and 16 by 16 takes its place.
    option.decorationSize = List()->iconSize().isValid() ? List()->iconSize() : QSize(16, 16);
    option.text = List()->item(row)->text();
    return List()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, List()).center();
}

// Scrolls the daily planner and gives the first box of the task described. The result is null if
// no task has that description or if its item has no boxes.
TPointControl* CalendarsPanelTest::BoxOf(const QString& description) const
{
    // From 8:00, whatever the time now, so that the day's boxes are made.
    Daily()->SetTopRow(Daily()->TimeToCell(Date() + EncodeTime(8, 0, 0, 0)).Row);
    QCoreApplication::processEvents();
    for (const auto& item : Daily()->Items().List())
        if (static_cast<const TKaTaskObject*>(item->Task.get())->Description == description && !item->Points.empty())
            return item->Points.front();
    return nullptr;
}

void CalendarsPanelTest::panelListsTheCalendars()
{
    Open();
    QVERIFY(Panel()->isVisible());
    QVERIFY(Panel()->toggleViewAction()->isChecked());
    QCOMPARE(Panel()->toggleViewAction()->text(), QStringLiteral("&Calendars"));
    QCOMPARE(Names(), (QStringList{"Home [x]", "Work [x]", "Family [x]"}));
    // The swatch is the calendar's colour.
    const QImage swatch = List()->item(1)->icon().pixmap(12, 12).toImage();
    // Pixel (6, 6) is in the middle of the 12 by 12 swatch, clear of its edges. Row 1 is Work,
    // which init() stored with Navy.
    QCOMPARE(QColor(swatch.pixel(6, 6)), Navy);
    QCOMPARE(Shown(Daily()), (QStringList{"Planning 12:00", "Review 09:00", "Standup 10:00", "Swim 11:00"}));
}

void CalendarsPanelTest::hidingTakesTasksOutOfBothPlanners_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("a click on the check box") << false;
    QTest::newRow("Space on the calendar") << true;
}

// Both planners lose the calendar's tasks at once, and get them back as
// they were; the store keeps the choice.
void CalendarsPanelTest::hidingTakesTasksOutOfBothPlanners()
{
    QFETCH(bool, byKeyboard);
    Open();
    const QStringList daily = Shown(Daily());
    const QStringList weekly = Shown(Weekly());
    // Without this check the later tests for absence would also pass on a weekly planner that had
    // never shown the task.
    QVERIFY(weekly.contains(QStringLiteral("Standup 10:00")));
    const auto toggleWork = [&] {
        if (byKeyboard) {
            // Space acts on the current item of the widget with the focus, so both must be set
            // before the key is sent.
            List()->setFocus();
            List()->setCurrentRow(1);
            QTest::keyClick(List(), Qt::Key_Space);
        } else {
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, CheckBoxOf(1));
        }
    };
    toggleWork();
    QCOMPARE(Names(), (QStringList{"Home [x]", "Work [ ]", "Family [x]"}));
    QCOMPARE(Shown(Daily()), (QStringList{"Review 09:00", "Swim 11:00"}));
    QVERIFY(!Shown(Weekly()).contains(QStringLiteral("Standup 10:00")));
    QVERIFY(!Shown(Weekly()).contains(QStringLiteral("Planning 12:00")));
    // Index 1 is Work, in the store as in the list. Checking the flag here shows that the choice
    // was written and not just drawn.
    QVERIFY(!m_calendar->Store().calendars()[1].shown);

    toggleWork();
    QCOMPARE(Names(), (QStringList{"Home [x]", "Work [x]", "Family [x]"}));
    QCOMPARE(Shown(Daily()), daily);
    QCOMPARE(Shown(Weekly()), weekly);
    QVERIFY(m_calendar->Store().calendars()[1].shown);
    QVERIFY(m_messages->Texts().isEmpty());
}

// Three calendars in three colours: the first keeps the box's own colours.
void CalendarsPanelTest::boxesTakeTheirCalendarsColours()
{
    Open();
    for (const auto& [description, fill] : {std::pair{QStringLiteral("Review"), QColor()}, std::pair{QStringLiteral("Standup"), Navy},
                                            std::pair{QStringLiteral("Swim"), Yellow}}) {
        TPointControl* box = BoxOf(description);
        QVERIFY2(box, qPrintable(description));
        const QImage image = box->grab().toImage();
        // An invalid QColor in the table marks the calendar without a fill of its own; the colour
        // to expect is then read from the box's palette.
        const QColor expected = fill.isValid() ? fill : box->palette().color(box->backgroundRole());
        // Three pixels in from the bottom right corner is inside the border: in a box of 100 by 40
        // that is pixel (97, 37). Pixel (0, 0) lies on the border, which keeps the text colour
        // whatever the fill.
        QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() - 3)), expected);
        QCOMPARE(QColor(image.pixel(0, 0)), box->palette().color(QPalette::WindowText));
    }
}

// New calendar..., Rename... and Colour... from a right click: each goes to
// the store, and a new colour to the boxes at once.
void CalendarsPanelTest::newRenameAndColourFromTheMenu()
{
    Open();
    // Looks the row up again at each call, because the list changes between menus. The result is
    // null if the popup that opened is not a menu.
    const auto rightClick = [&](int row) {
        OpenContextMenu(List()->viewport(), List()->visualItemRect(List()->item(row)).center());
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    QMenu* menu = rightClick(0);
    QVERIFY(menu);
    QStringList captions;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            captions << action->text();
    QCOMPARE(captions, (QStringList{"&New calendar...", "&Rename...", "&Colour...", "&Delete..."}));
    // Queued before the command is chosen, as the input dialog keeps ChooseFromMenu() from
    // returning until it is answered.
    AnswerInput(QStringLiteral("Errands"));
    ChooseFromMenu(menu, QStringLiteral("&New calendar..."));
    QCOMPARE(Names(), (QStringList{"Home [x]", "Work [x]", "Family [x]", "Errands [x]"}));
    QCOMPARE(List()->currentRow(), 3);
    const QString errandsColour = m_calendar->Store().calendars()[3].color;
    QVERIFY(!errandsColour.isEmpty());
    // The program picks the new calendar's colour itself; it must not be one that the seeded
    // calendars already have.
    QVERIFY(errandsColour != Navy.name() && errandsColour != Yellow.name());

    menu = rightClick(1);
    AnswerInput(QStringLiteral("Office"));
    ChooseFromMenu(menu, QStringLiteral("&Rename..."));
    QCOMPARE(Names(), (QStringList{"Home [x]", "Office [x]", "Family [x]", "Errands [x]"}));
    // The same id under the new name proves that the record was changed, not replaced, so its
    // tasks still belong to it.
    QCOMPARE(m_calendar->Store().calendarNamed(QStringLiteral("Office"))->id, m_work);

    // A name taken is refused with the store's message; nothing changes.
    menu = rightClick(1);
    // Lower case on purpose: "family" must clash with "Family", so names are compared without
    // regard to case.
    AnswerInput(QStringLiteral("family"));
    ChooseFromMenu(menu, QStringLiteral("&Rename..."));
    QCOMPARE(Names(), (QStringList{"Home [x]", "Office [x]", "Family [x]", "Errands [x]"}));
    QCOMPARE(m_messages->Texts(), QStringList{"Could not rename the calendar: there is already a calendar named 'family'."});

    const QColor red(0xe63946);
    menu = rightClick(1);
    WhenModal([red](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        QVERIFY(dialog);
        // The dialog has to start from the calendar's present colour, so that accepting it
        // unchanged would change nothing.
        QCOMPARE(dialog->currentColor(), Navy);
        dialog->setCurrentColor(red);
        dialog->accept();
    });
    ChooseFromMenu(menu, QStringLiteral("&Colour..."));
    QCOMPARE(m_calendar->Store().calendars()[1].color, red.name());
    // Standup belongs to the calendar in row 1, now called Office, so its box must already be red
    // without the window being opened again.
    TPointControl* box = BoxOf(QStringLiteral("Standup"));
    QVERIFY(box);
    const QImage image = box->grab().toImage();
    QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() - 3)), red);
}

// The Menu key opens the menu on the calendar chosen, and a menu's
// mnemonic runs its command.
void CalendarsPanelTest::menuKeyAndMnemonics()
{
    Open();
    List()->setFocus();
    List()->setCurrentRow(2);
    QTest::keyClick(List(), Qt::Key_Menu);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu, Panel()->PopupMenu());
    // Opened from the keyboard, its first command is ready for Enter.
    QCOMPARE(menu->activeAction()->text(), QStringLiteral("&New calendar..."));
    AnswerInput(QStringLiteral("Kids"));
    // R is the mnemonic of "&Rename...", and the command applies to row 2, Family, which was made
    // current before the menu opened.
    QTest::keyClick(menu, Qt::Key_R);
    QCOMPARE(Names(), (QStringList{"Home [x]", "Work [x]", "Kids [x]"}));

    QTest::keyClick(List(), Qt::Key_F10, Qt::ShiftModifier);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    // Escape closes the menu without running a command, so no popup is left open when the test
    // ends.
    QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(!QApplication::activePopupWidget());
}

void CalendarsPanelTest::deleteSaysHowManyTasksGo_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("shown");

    const QStringList all{"Planning 12:00", "Review 09:00", "Standup 10:00", "Swim 11:00"};
    // Values must follow the order of the columns above. Row 1 is Work, so its tasks at 10:00 and
    // 12:00 go and two of four remain.
    QTest::newRow("two tasks, yes") << 1 << true << "Delete the calendar 'Work' and its 2 tasks?" << QStringList{"Home [x]", "Family [x]"}
                                    << QStringList{"Review 09:00", "Swim 11:00"};
    QTest::newRow("one task, yes") << 2 << true << "Delete the calendar 'Family' and its task?" << QStringList{"Home [x]", "Work [x]"}
                                   << QStringList{"Planning 12:00", "Review 09:00", "Standup 10:00"};
    QTest::newRow("one task, no") << 2 << false << "Delete the calendar 'Family' and its task?"
                                  << QStringList{"Home [x]", "Work [x]", "Family [x]"} << all;
}

void CalendarsPanelTest::deleteSaysHowManyTasksGo()
{
    QFETCH(int, row);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(QStringList, names);
    QFETCH(QStringList, shown);
    Open();
    List()->setCurrentRow(row);
    QString asked;
    WhenModal([&asked, yes](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        // The text is copied out because the message box may be gone when the comparison is made.
        asked = box->text();
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    // Returns once the question has been answered, so the text asked and the new state can be
    // compared straight away.
    Panel()->Delete1Click();
    QCOMPARE(asked, question);
    QCOMPARE(Names(), names);
    QCOMPARE(Shown(Daily()), shown);
    // Each seeded task is of today and its calendar is shown, so the planner and the store must
    // hold equally many: after Work is deleted, 4 - 2 = 2.
    QCOMPARE(m_calendar->Store().count(), int(shown.size()));
}

// View → Calendars shows and hides the dock, and the settings keep it so;
// without a setting, a file of one calendar opens without it.
void CalendarsPanelTest::panelIsKeptAsTheUserLeftIt()
{
    QSettings settings(m_dir->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    Open(&settings);
    QVERIFY(Panel()->isVisible());
    Panel()->toggleViewAction()->trigger();
    QVERIFY(!Panel()->isVisible());
    QCOMPARE(settings.value(QStringLiteral("window/calendarsPanel")).toBool(), false);
    CloseMainForm(m_messages, m_form);
    // A new window with the same settings: the hidden state can only have come from the file's
    // stored value.
    Open(&settings);
    QVERIFY(!Panel()->isVisible());
    Panel()->toggleViewAction()->trigger();
    QVERIFY(Panel()->isVisible());
    QCOMPARE(settings.value(QStringLiteral("window/calendarsPanel")).toBool(), true);
    CloseMainForm(m_messages, m_form);
    // Closing the window is no choice to hide the dock.
    QCOMPARE(settings.value(QStringLiteral("window/calendarsPanel")).toBool(), true);

    m_calendar->Store().removeCalendar(m_work);
    m_calendar->Store().removeCalendar(m_family);
    settings.remove(QStringLiteral("window/calendarsPanel"));
    // With the setting removed, the number of calendars decides. Three calendars showed the dock
    // at the first Open() above; the one that is left must not.
    Open(&settings);
    QVERIFY(!Panel()->isVisible());
    QCOMPARE(Names(), QStringList{"Home [x]"});
}

// The meta-object code is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
TOLMECA_TEST_MAIN(CalendarsPanelTest)
#include "tst_calendarspanel.moc"
