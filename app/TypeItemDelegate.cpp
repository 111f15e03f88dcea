/*
 * Paints a list item in two steps: the style draws the item's panel, then the task form draws the
 * content on it with the font and pen prepared here.
 */
#include "TypeItemDelegate.h"

#include "TaskFrm.h"

#include <QApplication>
#include <QPainter>

namespace tolmeca {

namespace {

constexpr int ItemHeight = 16;

} // namespace

TTypeItemDelegate::TTypeItemDelegate(TTaskForm* form, QObject* parent) : QStyledItemDelegate(parent), m_form(form) {}

void TTypeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    opt.text.clear();
    opt.icon = QIcon();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    // The form's drawing may change the painter's state, and the view goes on using the same
    // painter, so font and pen are put back afterwards.
    painter->save();
    painter->setFont(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    m_form->TypeCbxDrawItem(*painter, index.row(), opt.rect, opt.state & QStyle::State_HasFocus);
    painter->restore();
}

QSize TTypeItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The width comes from the base class; the height is the same for each row.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight);
}

} // namespace tolmeca
