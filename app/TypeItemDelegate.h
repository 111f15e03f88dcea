#pragma once

#include <QStyledItemDelegate>

namespace tolmeca {

class TTaskForm;

// Draws the task dialog's type list through the form's TypeCbxDrawItem, on
// the item background the style gives it.
class TTypeItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TTypeItemDelegate(TTaskForm* form, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TTaskForm* m_form;
};

} // namespace tolmeca
