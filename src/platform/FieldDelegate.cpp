/*
 * Lets the stock delegate build the cell editor, then caps its length when the column belongs to a
 * text field with a declared width. The model supplies both the dataset and the column's field
 * position.
 */
#include "platform/FieldDelegate.h"

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetUtil.h"
#include "platform/WidthLimit.h"

#include <QLineEdit>

namespace platform {

FieldDelegate::FieldDelegate(FieldGridModel *model, QObject *parent) : QStyledItemDelegate(parent), model_(model) {}

QWidget *FieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto *edit = qobject_cast<QLineEdit *>(editor);
    const Dataset *ds = model_ ? model_->dataset() : nullptr;
    const int fi = model_ ? model_->fieldIndex(index.column()) : -1;
    // Without a line edit, a dataset or a mapped column there is no width to apply, so the stock
    // editor goes out as it is.
    if (!edit || !ds || fi < 0)
        return editor;
    const Field *f = ds->fields()[fi];
    const int width = f->size();
    if (!detail::isText(f->type()) || width <= 0)
        return editor;
    WidthLimit::install(edit, width);
    return editor;
}

} // namespace platform
