#include "register/UntOspedale.h"

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/ElidedValue.h"
#include "platform/LookupKeys.h"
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
    if (dmServizio)
        setListSource(dmServizio->dataSource(OspedaleList->property("listSource").toString()));
}

TFrmOspedali::TFrmOspedali(QWidget *owner) : QDialog(owner), ui(new Ui::TFrmOspedali) { setup(); }

TFrmOspedali::~TFrmOspedali() { delete ui; }

void TFrmOspedali::setup()
{
    ui->setupUi(this);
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
    // The list shows the hospital and its town, as two columns of the drop-down.
    auto *model = new DatasetModel(ds, OspedaleList);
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
    view->resizeColumnsToContents();
    view->horizontalHeader()->setStretchLastSection(true);
    // The drop-down may be wider than the box: both columns show whole.
    view->setMinimumWidth(std::max(OspedaleList->width(), view->horizontalHeader()->length() + 24));
    OspedaleList->setCurrentIndex(-1);
}

void TFrmOspedali::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        centreOnScreen(this);
}

void TFrmOspedali::btnSiClick() { done(mrYes); }

void TFrmOspedali::btnNoClick() { done(mrCancel); }

void TFrmOspedali::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        btnNoClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace reg
