#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace platform {

class FieldGridModel;

// The editors of a grid's cells over a dataset's fields. A text column's editor stops at the
// column's width, as a bound line edit does (WidthLimit), so what an open cell shows is what is
// stored.
class FieldDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    FieldDelegate(FieldGridModel *model, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPointer<FieldGridModel> model_;
};

} // namespace platform
