/*
 * Builds the reminder windows: one for a single reminder, the other for a list of missed ones.
 * Each constructor first has Build lay out icon, texts and an empty button row, then fills that
 * row through AddButton, so this order must stay. An action button ends in Choose, which emits the
 * uid with the action and closes the window. Closing also deletes it, so whoever holds a pointer
 * has to notice that it is gone.
 */
#include "ReminderWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolmeca {

namespace {

constexpr int WindowWidth = 360;

} // namespace

TReminderWindow::TReminderWindow(const Reminder& reminder) : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    m_uid = reminder.uid;
    Build(reminderTitle(reminder), reminderBody(reminder));
    CompleteBtn = AddButton(QStringLiteral("&Complete"));
    SnoozeBtn = AddButton(QStringLiteral("&Snooze 5 min"));
    OpenBtn = AddButton(QStringLiteral("&Open"));
    connect(CompleteBtn, &QPushButton::clicked, this, [this] { Choose(ReminderAction::Complete); });
    connect(SnoozeBtn, &QPushButton::clicked, this, [this] { Choose(ReminderAction::Snooze); });
    connect(OpenBtn, &QPushButton::clicked, this, [this] { Choose(ReminderAction::Open); });
    // Enter snoozes: nothing is completed by accident.
    SnoozeBtn->setAutoDefault(true);
    SnoozeBtn->setFocus();
}

TReminderWindow::TReminderWindow(const QList<Reminder>& missed) : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    m_missed = true;
    // Open acts on the first missed task. With an empty list the uid stays empty, and Open is
    // disabled below.
    m_uid = missed.isEmpty() ? QString() : missed.front().uid;
    Build(missedTitle(missed.size()), missedBody(missed));
    OpenBtn = AddButton(QStringLiteral("&Open"));
    CloseBtn = AddButton(QStringLiteral("C&lose"));
    connect(OpenBtn, &QPushButton::clicked, this, [this] { Choose(ReminderAction::Open); });
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    OpenBtn->setEnabled(!m_uid.isEmpty());
    CloseBtn->setFocus();
}

void TReminderWindow::Build(const QString& title, const QString& body)
{
    // close() then only schedules the deletion, so Choose and the slots it calls can still use the
    // object until control returns to the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Tolmeca reminder"));

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);

    TitleLabel = new QLabel(title, this);
    // Task texts are shown literally, even if they look like markup.
    TitleLabel->setTextFormat(Qt::PlainText);
    TitleLabel->setWordWrap(true);
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    TitleLabel->setFont(bold);

    BodyLabel = new QLabel(body, this);
    BodyLabel->setTextFormat(Qt::PlainText);
    BodyLabel->setWordWrap(true);
    BodyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* texts = new QVBoxLayout;
    texts->addWidget(TitleLabel);
    texts->addWidget(BodyLabel);
    texts->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts, 1);

    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(m_buttons);
    // One width for all, so that a column of them lines up; the height
    // follows the wrapped texts.
    setFixedWidth(WindowWidth);
}

QPushButton* TReminderWindow::AddButton(const QString& text)
{
    auto* button = new QPushButton(text, this);
    // Without this flag Enter does not press a focused button; Space still does.
    button->setAutoDefault(false);
    m_buttons->addWidget(button);
    return button;
}

void TReminderWindow::Choose(ReminderAction action)
{
    // The receiver may close this window itself while handling the signal; the second close() is
    // harmless, as the deletion is deferred.
    emit actionChosen(m_uid, action);
    close();
}

} // namespace tolmeca
