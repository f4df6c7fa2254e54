/*
 * Lets the operator pick a hospital from a drop-down that is a view of a dataset. Choosing an item
 * moves the dataset's cursor to the same row, so the choice travels in the cursor and not in a
 * return value. Both constructors run setup() first, because attaching a source needs the combo
 * box assigned there. On opening, the list is read again with nothing selected; confirming checks
 * the chosen row against the database once more.
 */
#include "register/UntOspedale.h"

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/ElidedValue.h"
#include "platform/LookupKeys.h"
#include "platform/LookupLists.h"
#include "register/dmServizi.h"
#include "ui_UntOspedale.h"

#include <QStandardItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>

namespace reg {

using namespace platform;

TFrmOspedali *FrmOspedali = nullptr;

TFrmOspedali::TFrmOspedali(QWidget *owner, TdmdServizi *dm) : QDialog(owner), ui(new Ui::TFrmOspedali), dmServizio(dm)
{
    setup();
    // The combo box names its source in the "listSource" property and the module resolves that
    // name; with a null module no source is attached here.
    if (dmServizio)
        setListSource(dmServizio->dataSource(OspedaleList->property("listSource").toString()));
}

TFrmOspedali::TFrmOspedali(QWidget *owner) : QDialog(owner), ui(new Ui::TFrmOspedali) { setup(); }

TFrmOspedali::~TFrmOspedali() { delete ui; }

void TFrmOspedali::setup()
{
    ui->setupUi(this);
    lists_ = new LookupLists(this);
    OspedaleList = ui->OspedaleList;
    btnSi = ui->btnSi;
    btnNo = ui->btnNo;
    // No close box: the dialog ends by its buttons or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    onClicked(btnSi, [this] { btnSiClick(); });
    onClicked(btnNo, [this] { btnNoClick(); });
    LookupKeys::install(OspedaleList);
    ElidedValue::install(OspedaleList);
    // activated comes only from a choice by the operator, so setting the index to -1 in code
    // leaves the cursor where it is.
    connect(OspedaleList, &QComboBox::activated, this, [this](int index) {
        guard([&] {
            if (Dataset *ds = listSource_ ? listSource_->dataset() : nullptr)
                ds->moveTo(index);
        });
    });
}

void TFrmOspedali::setListSource(DataSource *source)
{
    listSource_ = source;
    Dataset *ds = source ? source->dataset() : nullptr;
    if (!ds) {
        OspedaleList->setModel(new QStandardItemModel(OspedaleList));
        return;
    }
    lists_->addList(ds);
    // The list shows the hospital and its town, as two columns of the drop-down.
    auto *model = new DatasetModel(ds, OspedaleList);
    // A property such as "a;b" gives columns a and b, in that order; empty parts add no column.
    model->setColumns(OspedaleList->property("listField").toString().split(u';', Qt::SkipEmptyParts));
    model->setReadOnly(true);
    auto *view = new QTableView(OspedaleList);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    OspedaleList->setModel(model);
    OspedaleList->setView(view);
    OspedaleList->setModelColumn(0);
    // The widths can be measured only now, since the view gets its model from setView().
    view->resizeColumnsToContents();
    view->horizontalHeader()->setStretchLastSection(true);
    // The drop-down may be wider than the box: both columns show whole.
    view->setMinimumWidth(std::max(OspedaleList->width(), view->horizontalHeader()->length() + 24));
    // setModel() selects the first item by itself, so the choice is cleared afterwards.
    OspedaleList->setCurrentIndex(-1);
}

void TFrmOspedali::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show, such as a restore from minimised, keeps the choice already made.
    if (!e->spontaneous()) {
        guard([this] {
            lists_->readAgain(); // the hospitals as stored now
            OspedaleList->setCurrentIndex(-1);
        });
        centreOnScreen(this);
    }
}

void TFrmOspedali::btnSiClick()
{
    // The hospital chosen must still be stored as the list shows it: its name and town go into
    // the service as they are.
    Dataset *ds = listSource_ ? listSource_->dataset() : nullptr;
    if (ds && ds->isActive() && OspedaleList->currentIndex() >= 0 && !ds->isEmpty()) {
        // Both values are copied before the list is read again, because the message below still
        // names the old hospital.
        const QVariant name = ds->value(QStringLiteral("ospedale"));
        const QVariant town = ds->value(QStringLiteral("paese"));
        if (!LookupLists::stored(ds->connection(), QStringLiteral("ospedali"),
                                 {{QStringLiteral("ospedale"), name}, {QStringLiteral("paese"), town}})) {
            lists_->readAgain();
            OspedaleList->setCurrentIndex(-1);
            messageDlg(LookupLists::staleMessage(QStringLiteral("Ospedale"), name.toString().trimmed(),
                                                 btnSi->text().remove(u'&')),
                       MsgKind::Warning, mbOK);
            return;
        }
    }
    done(mrYes);
}

void TFrmOspedali::btnNoClick() { done(mrCancel); }

void TFrmOspedali::keyPressEvent(QKeyEvent *e)
{
    // QDialog's own Esc handling would end with 0; going through btnNoClick() gives the caller
    // mrCancel, 2.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        btnNoClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace reg
