#include "register/UntServizi.h"

#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Binder.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Field.h"
#include "platform/LookupLists.h"
#include "register/ServiceFrameCommon.h"
#include "register/ServiceFrames.h"
#include "register/UntAnnulla.h"
#include "register/dmServizi.h"
#include "register/svrFrame118.h"
#include "register/untChiusura118.h"
#include "ui_UntServizi.h"

#include "frame/UntMain.h"

#include <QAbstractButton>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTime>

#include <functional>
#include <memory>

namespace reg {

TfrmServizi *frmServizi = nullptr;

using platform::Dataset;
using platform::MsgKind;

namespace {

const QString kDesignName = QStringLiteral("frmServizi");
const QString kRegolare = QStringLiteral("REGOLARE");

QList<TfrmServizi *> &liveForms()
{
    static QList<TfrmServizi *> forms;
    return forms;
}

// "frmServizi" for the first open form, then the first of "frmServizi_1", "_2", ... not in use.
QString freeName()
{
    auto used = [](const QString &name) {
        for (TfrmServizi *f : liveForms())
            if (f->objectName() == name)
                return true;
        return false;
    };
    if (!used(kDesignName))
        return kDesignName;
    for (int i = 1;; ++i) {
        const QString name = kDesignName + u'_' + QString::number(i);
        if (!used(name))
            return name;
    }
}

QString now() { return QTime::currentTime().toString(QStringLiteral("hh.mm")); }

// The numbering procedure's refusal when another session holds the numbering's lock: nothing is
// broken, the operator only has to try again (its text says so).
bool numberingBusy(const std::exception &e)
{
    return dynamic_cast<const platform::DbError *>(&e) && !dynamic_cast<const platform::ConnectionLostError *>(&e)
           && platform::messageOf(e).startsWith(QStringLiteral("Numerazione dei servizi occupata"));
}

// The layout among `layout` and those nested in it that holds `w`.
QLayout *layoutHolding(QLayout *layout, QWidget *w)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return layout;
        if (QLayout *found = layoutHolding(item->layout(), w))
            return found;
    }
    return nullptr;
}

// A label's words as a message names them: no markup, access-key sign, red star or colon.
QString captionText(const QLabel *label)
{
    QString t = label->text();
    if (Qt::mightBeRichText(t))
        t = QTextDocumentFragment::fromHtml(t).toPlainText();
    t.remove(u'&').remove(u'*');
    t = t.trimmed();
    while (t.endsWith(u':'))
        t = t.chopped(1).trimmed();
    return t;
}

// The caption that the form as shown gives a column: the label on the left of the control bound
// to it (a shown one first). Empty when the form shows no labelled control for it.
QString shownCaption(QWidget *form, const QString &column)
{
    QList<QWidget *> bound;
    for (QWidget *w : form->findChildren<QWidget *>())
        if (w->property("dataField").toString().compare(column, Qt::CaseInsensitive) == 0)
            w->isVisibleTo(form) ? bound.prepend(w) : bound.append(w);
    for (QWidget *w : bound) {
        QLayout *layout = w->parentWidget() ? layoutHolding(w->parentWidget()->layout(), w) : nullptr;
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int row = 0, col = 0, rows = 0, cols = 0;
            grid->getItemPosition(grid->indexOf(w), &row, &col, &rows, &cols);
            for (int c = col - 1; c >= 0; --c) {
                QLayoutItem *item = grid->itemAtPosition(row, c);
                if (auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr)
                    if (const QString t = captionText(label); !t.isEmpty())
                        return t;
            }
        } else if (layout) {
            for (int i = layout->indexOf(w) - 1; i >= 0; --i)
                if (auto *label = qobject_cast<QLabel *>(layout->itemAt(i)->widget()))
                    if (const QString t = captionText(label); !t.isEmpty())
                        return t;
        }
    }
    return {};
}

// Walks the transported persons from the first and comes back to the first row, also on failure.
struct BackToFirst {
    Dataset *ds;
    ~BackToFirst()
    {
        try {
            if (ds->isActive() && !ds->isEditing())
                ds->first();
        } catch (...) {
        }
    }
};

// The values of a service that come from the lists, as the operator knows their fields.
void addServiceChoices(TdmdServizi *m, const std::function<int()> &typeCode)
{
    platform::LookupLists *lists = m->lists;
    auto column = [m](const char *name) {
        return [m, name] { return m->TblServizi->value(QString::fromLatin1(name)); };
    };
    lists->addChoice(QStringLiteral("tipo"), QStringLiteral("Tipologia"), QStringLiteral("tipo_serv"),
                     QStringLiteral("tiposerv"), column("tipo"));
    lists->addChoice(QStringLiteral("mezzo"), QStringLiteral("Automezzo"), QStringLiteral("park"),
                     QStringLiteral("cod_auto"), column("mezzo"));
    lists->addChoice(
        QStringLiteral("cliente"),
        [typeCode] { return typeCode() == 1 ? QStringLiteral("Convenzione") : QStringLiteral("Richiedente"); },
        QStringLiteral("cliente"), QStringLiteral("ragsoc"), column("cliente"));
    lists->addChoice(QStringLiteral("stato"), QStringLiteral("Esito"), QStringLiteral("stato"),
                     QStringLiteral("statobolla"), column("stato"));
    lists->addChoice(QStringLiteral("trasp_a"), QStringLiteral("Codice invio"), QStringLiteral("modpart"),
                     QStringLiteral("modo"), column("trasp_a"));
    lists->addChoice(QStringLiteral("trasp_r"), QStringLiteral("Codice trasporto"), QStringLiteral("modpart"),
                     QStringLiteral("modo"), column("trasp_r"));
    const std::pair<const char *, const char *> crew[] = {{"cs", "Capo Servizio"},   {"autista", "Autista"},
                                                          {"milite", "Milite"},       {"milite2", "Milite/Allievo"},
                                                          {"centralino", "Centralino"}};
    for (const auto &[name, caption] : crew)
        lists->addChoice(QString::fromLatin1(name), QString::fromUtf8(caption), QStringLiteral("gestvol"),
                         QStringLiteral("cognome"), column(name));
    // The post given to the vehicle's availability period (the 118 frame), while that change waits.
    lists->addChoice(QStringLiteral("posizione"), QStringLiteral("Colonnina"), QStringLiteral("colonnine"),
                     QStringLiteral("colonnina"), [m]() -> QVariant {
                         platform::Query *periods = m->qryMezziActive;
                         const platform::Field *post = periods->findField(QStringLiteral("posizione"));
                         if (!post)
                             return {};
                         for (const platform::RowPtr &row : periods->pendingRows())
                             if (row->status == platform::RowStatus::Modified)
                                 return row->values.value(post->index());
                         return {};
                     });
}

} // namespace

QList<TfrmServizi *> TfrmServizi::openForms() { return liveForms(); }

TfrmServizi::TfrmServizi(QWidget *owner) : QWidget(owner), ui(new Ui::TfrmServizi)
{
    setObjectName(freeName());
    ui->setupUi(this);
    grpNserviz = ui->grpNserviz;
    TIPO = ui->TIPO;
    data_serv = ui->data_serv;
    Img118 = ui->Img118;
    BtnCanc = ui->BtnCanc;
    BtnSave = ui->BtnSave;
    CONTENITORE = ui->CONTENITORE;
    MainMenu1 = ui->MainMenu1;
    Chiusura1181 = ui->Chiusura1181;
    Registra1 = ui->Registra1;
    Registra2 = ui->Registra2;
    Partenzadallasede1 = ui->Partenzadallasede1;
    Oraposto1 = ui->Oraposto1;
    OraCaricato1 = ui->OraCaricato1;
    OraDestinazione1 = ui->OraDestinazione1;
    OraLibero1 = ui->OraLibero1;
    FineMissione1 = ui->FineMissione1;
    BtnCanc->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BtnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));

    FormCreate();
    liveForms().append(this);

    platform::onClicked(BtnCanc, [this] { BtnCancClick(); });
    platform::onClicked(BtnSave, [this] { Registra2Click(); });
    platform::onTriggered(Chiusura1181, [this] { Btn118Click(); });
    platform::onTriggered(Registra1, [this] { BtnCancClick(); });
    platform::onTriggered(Registra2, [this] { Registra2Click(); });
    platform::onTriggered(Partenzadallasede1, [this] { Partenzadallasede1Click(); });
    platform::onTriggered(Oraposto1, [this] { sbpostoClick(); });
    platform::onTriggered(OraCaricato1, [this] { sbcaricatoClick(); });
    platform::onTriggered(OraDestinazione1, [this] { sbdestinazioneClick(); });
    platform::onTriggered(OraLibero1, [this] { sbliberoClick(); });
    platform::onTriggered(FineMissione1, [this] { FineMissione1Click(); });
    // After the binder's own handler, which has written the type and moved the type list.
    connect(TIPO, &QComboBox::activated, this, [this] { platform::guard([this] { TIPOClick(); }); });
}

void TfrmServizi::FormCreate()
{
    const QString started = now();
    // Reports the failure once, releases what was built and ends the creation without a form.
    auto fail = [this](const QString &text, const QString &details, bool busy = false) {
        if (dmServizio_) {
            try {
                dmServizio_->CloseDatasets();
            } catch (...) {
            }
        }
        if (busy)
            platform::messageDlg(text, MsgKind::Warning, platform::mbOK);
        else
            frame::showErrorDialog(parentWidget(), text, details);
        delete ui;
        ui = nullptr;
        platform::abortSilently();
    };
    auto failureText = [](const std::exception *e) {
        return e ? platform::messageOf(*e) : QString();
    };
    const QString noResources = QStringLiteral("Impossibile aprire una nuova scheda, risorse non sufficienti.");
    // A server that does not answer is said as such in the dialog's own text: the fixed texts
    // name other causes (memory, a restart of the program).
    const QString noServer = QStringLiteral("Impossibile aprire una nuova scheda: il server del database non "
                                            "risponde.\r\n\r\nRiprovare \"Nuova Missione\" quando il server "
                                            "risponde di nuovo.");
    auto linkLost = [](const std::exception &e) {
        return dynamic_cast<const platform::ConnectionLostError *>(&e) != nullptr;
    };

    try {
        dmServizio_ = new TdmdServizi(this);
        dmServizio_->OpenDatasets();
        dmServizio_->TblServizi->insert();
    } catch (const std::exception &e) {
        fail(linkLost(e) ? noServer : noResources, failureText(&e));
    } catch (...) {
        fail(noResources, failureText(nullptr));
    }

    try {
        platform::Query *seq = dmServizio_->qrySequence;
        seq->addSql(QStringLiteral("call generate_sequence_number(@num)"));
        seq->execSql();
        seq->clearSql();
        seq->addSql(QStringLiteral("select @num"));
        seq->open();
        const QString text = seq->fields().isEmpty() ? QString() : seq->fields().first()->asString();
        bool ok = false;
        const int num = text.toInt(&ok);
        seq->close();
        seq->clearSql();
        if (!ok)
            throw platform::Error(QStringLiteral("Numero di scheda non valido: '%1'").arg(text));
        dmServizio_->TblServizi->setValue(QStringLiteral("NUM"), num);
    } catch (const std::exception &e) {
        if (numberingBusy(e)) // (fail ends the creation)
            fail(failureText(&e), QString(), true);
        if (linkLost(e))
            fail(noServer, failureText(&e));
        fail(QStringLiteral("Impossibile ottenere il numero di scheda.\r\n\r\nprovare a riavviare il programma per "
                            "vedere se il problema si risolve"),
             failureText(&e));
    } catch (...) {
        fail(QStringLiteral("Impossibile ottenere il numero di scheda.\r\n\r\nprovare a riavviare il programma per "
                            "vedere se il problema si risolve"),
             failureText(nullptr));
    }

    try {
        Dataset *row = dmServizio_->TblServizi;
        row->setValue(QStringLiteral("DATA_SERV"), QDate::currentDate());
        row->setValue(QStringLiteral("ORA_SERV"), started);
        row->setValue(QStringLiteral("PAGATO"), 0);
        for (const char *flag : {"MSB", "MSA", "MSAonB", "VVF", "POLIZ", "ELI", "VNOTE", "DAE"})
            row->setValue(QString::fromLatin1(flag), QStringLiteral("False"));
        platform::Binder::bind(this, dmServizio_);
        dmServizio_->lists->watch(this);
        addServiceChoices(dmServizio_, [this] { return typeCode(); });
    } catch (const std::exception &e) {
        fail(linkLost(e) ? noServer : noResources, failureText(&e));
    } catch (...) {
        fail(noResources, failureText(nullptr));
    }
}

TfrmServizi::~TfrmServizi()
{
    FormDestroy();
    liveForms().removeAll(this);
    if (frmServizi == this)
        frmServizi = nullptr;
    delete ui;
}

void TfrmServizi::FormDestroy()
{
    delete FrameServizio_.data();
    if (dmServizio_) {
        try {
            dmServizio_->CloseDatasets(); // drops every change not yet applied
        } catch (...) {
        }
        delete dmServizio_;
        dmServizio_ = nullptr;
    }
}

QString TfrmServizi::getNumeroScheda() const
{
    return QString::number(dmServizio_->TblServizi->fieldByName(QStringLiteral("NUM"))->asInteger());
}

void TfrmServizi::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous())
        platform::guard([this] { FormShow(); });
}

void TfrmServizi::FormShow()
{
    grpNserviz->setTitle(QStringLiteral("Servizio Interno: ")
                         + dmServizio_->TblServizi->fieldByName(QStringLiteral("NUM"))->asString());
    TIPO->setFocus();
}

int TfrmServizi::typeCode() const
{
    Dataset *types = dmServizio_->TblTipo_serv;
    return types->isEmpty() ? 0 : types->fieldByName(QStringLiteral("cod"))->asInteger();
}

// The service row in edit or insert: a row posted by a save that failed is still this service's.
static Dataset *editingRow(TdmdServizi *dm)
{
    Dataset *row = dm->TblServizi;
    if (!row->isEditing())
        row->edit();
    return row;
}

void TfrmServizi::TIPOClick()
{
    static const char *const kTypeColumns[] = {"cs",       "milite", "milite2", "cliente", "ora_caric", "destinaz",
                                               "destinaz_citta", "ora_dest", "trasp_r", "costo",   "stato",
                                               "pagato"};
    const int code = typeCode();
    Dataset *row = editingRow(dmServizio_);
    // A change that fails (the server does not answer while the new frame reads its lists) leaves
    // the form as it was: the type, its frame and its columns. So the new frame is made before
    // the old one goes, and the columns it resets are kept until it stands.
    QVariantList before;
    for (const char *column : kTypeColumns)
        before << row->value(QString::fromLatin1(column));
    const bool imgBefore = !Img118->isHidden();
    QPointer<QWidget> frame;
    try {
        if (typeChosen_) {
            for (const char *column : kTypeColumns)
                row->fieldByName(QString::fromLatin1(column))->clear();
            row->setValue(QStringLiteral("pagato"), 0);
        }
        if (code >= 1 && code <= 8) {
            Img118->setVisible(code == 1 || code == 4);
            frame = createServiceFrame(code, this, dmServizio_);
            if (code == 1) {
                dmServizio_->tblCliente->first();
                row->setValue(QStringLiteral("cliente"), dmServizio_->tblCliente->value(QStringLiteral("ragsoc")));
            } else if (code == 4) {
                row->setValue(QStringLiteral("cliente"), QStringLiteral("118"));
            } else {
                row->setValue(QStringLiteral("stato"), kRegolare);
            }
        }
    } catch (...) {
        delete frame.data();
        try {
            for (int i = 0; i < before.size(); ++i)
                row->setValue(QString::fromLatin1(kTypeColumns[i]), before[i]);
            Img118->setVisible(imgBefore);
            showType(shownType_);
        } catch (...) {
        }
        throw;
    }

    if (typeChosen_) {
        delete FrameServizio_.data();
        dmServizio_->TblTrasport->cancel();
        dmServizio_->TblTrasport->cancelUpdates();
    }
    typeChosen_ = true;
    shownType_ = row->value(QStringLiteral("tipo"));
    FrameServizio_ = frame;
    if (frame) {
        // Made while the persons of the old type were still pending: count them again.
        if (auto *persons = frame->findChild<QAbstractButton *>(QStringLiteral("Btntrasp")))
            persons->setText(ServiceFrameCommon::transportedCaption(dmServizio_->TblTrasport->recordCount()));
        frame->setParent(CONTENITORE);
        CONTENITORE->layout()->addWidget(frame);
        frame->show();
        dmServizio_->lists->watch(frame); // what the operator chooses in its lists
    }
}

void TfrmServizi::showType(const QVariant &type)
{
    Dataset *row = editingRow(dmServizio_);
    row->setValue(QStringLiteral("tipo"), type);
    Dataset *types = dmServizio_->TblTipo_serv;
    if (type.isNull() || !types->locate(QStringLiteral("tiposerv"), type))
        types->first();
}

void TfrmServizi::stamp(const char *column, bool applies)
{
    editingRow(dmServizio_)->setValue(QString::fromLatin1(column), applies ? now() : QString());
}

void TfrmServizi::sbpartenzaClick() { stamp("ORA_PART", true); }

void TfrmServizi::sbpostoClick()
{
    const int code = typeCode();
    stamp("ORA_POSTO", code == 1 || code == 4 || code == 8);
}

void TfrmServizi::sbcaricatoClick()
{
    const int code = typeCode();
    const bool regular = dmServizio_->TblServizi->fieldByName(QStringLiteral("STATO"))->asString() == kRegolare;
    stamp("ORA_CARIC", (code == 1 || code == 4) && regular);
}

void TfrmServizi::sbdestinazioneClick()
{
    const int code = typeCode();
    const bool regular = dmServizio_->TblServizi->fieldByName(QStringLiteral("STATO"))->asString() == kRegolare;
    stamp("ORA_DEST", (code == 1 || code == 4) && regular);
}

void TfrmServizi::sbliberoClick()
{
    const int code = typeCode();
    stamp("ORA_LIB", code == 1 || code == 4 || code == 8);
}

void TfrmServizi::sbfineClick() { stamp("ORA_FINE", true); }

bool TfrmServizi::serviceSaved() const
{
    Dataset *row = dmServizio_->TblServizi;
    return !row->isEditing() && !row->updatesPending();
}

void TfrmServizi::refreshHomePage()
{
    if (frame::FrmMain)
        frame::FrmMain->RefreshQuery();
}

void TfrmServizi::Registra2Click()
{
    const int code = typeCode();
    Dataset *row = dmServizio_->TblServizi;
    const bool regular = row->fieldByName(QStringLiteral("STATO"))->asString() == kRegolare;
    if (code != 2 && code != 4 && code != 8 && regular && dmServizio_->TblTrasport->isEmpty()) {
        platform::messageDlg(QStringLiteral("Inserire i dati della persona trasportata."), MsgKind::Error,
                             platform::mbCancel);
        platform::abortSilently();
    }
    if (code == 1) {
        const QString missing = QStringLiteral("Attenzione!\r\nNon è stato inserito il Codice ");
        if (row->fieldByName(QStringLiteral("trasp_a"))->asString().isEmpty()) {
            platform::messageDlg(missing + QStringLiteral("Invio."), MsgKind::Error, platform::mbOK);
            platform::abortSilently();
        }
        if (regular && row->fieldByName(QStringLiteral("trasp_r"))->asString().isEmpty()) {
            platform::messageDlg(missing + QStringLiteral("Trasporto."), MsgKind::Error, platform::mbOK);
            platform::abortSilently();
        }
    }
    data_serv->setFocus(); // the address edit left last composes its place
    if (QWidget *frame = FrameServizio())
        if (auto *common = frame->findChild<ServiceFrameCommon *>(QString(), Qt::FindDirectChildrenOnly))
            common->refuseOverlongPlace();
    // A failed save keeps the service pending (not posted, or posted but not stored), so the form
    // stays open for another attempt; only a stored service closes it.
    if (Save())
        refreshHomePage();
    if (serviceSaved())
        FormClose();
}

bool TfrmServizi::Save()
{
    TdmdServizi *m = dmServizio_;
    platform::Connection *db = frame::ModServ->Database;
    const QList<Dataset *> datasets{m->qryMezziActive, m->TblServizi, m->TblTrasport};
    try {
        if (!m->TblTrasport->isEmpty()) {
            BackToFirst back{m->TblTrasport};
            const QVariant num = m->TblServizi->value(QStringLiteral("NUM"));
            m->TblTrasport->first();
            while (!m->TblTrasport->eof()) {
                m->TblTrasport->edit();
                m->TblTrasport->setValue(QStringLiteral("NUM"), num);
                m->TblTrasport->post();
                m->TblTrasport->next();
            }
        }
        m->TblServizi->post();
        if (m->qryMezziActive->isEditing())
            m->qryMezziActive->post();
        // One transaction for the vehicle state, the service and its persons. On failure it is
        // rolled back and every cache is left as it was, so the next save stores them once; after
        // a lost answer to the commit the next save first finds out what the server stored.
        // Values chosen from the lists are found still stored first, and kept so until the commit.
        db->applyUpdates(datasets, [&] { m->lists->checkChoices(db, QStringLiteral("Registra")); });
        return true;
    } catch (const platform::StaleChoiceError &e) {
        if (db->inTransaction())
            db->rollback();
        // The lists as stored now, for the operator to choose again; what was typed stays.
        m->lists->readAgain();
        platform::messageDlg(e.message(), MsgKind::Warning, platform::mbOK);
        platform::abortSilently();
    } catch (const platform::SilentAbort &) {
        if (db->inTransaction())
            db->rollback();
        throw;
    } catch (const platform::CommitUnknownError &) {
        db->rollback();
        warnLinkLost(true);
    } catch (const platform::ConnectionLostError &) {
        if (db->inTransaction())
            db->rollback();
        warnLinkLost(false);
    } catch (const platform::RecordChangedError &e) {
        if (db->inTransaction())
            db->rollback();
        if (e.dataset() != m->qryMezziActive->objectName())
            throw;
        vehiclePeriodChanged();
    } catch (const std::exception &e) {
        if (db->inTransaction())
            db->rollback();
        QString text = platform::messageOf(e);
        // The column is named as the frame shown labels it (the same column is "Tipo di evento" on
        // one frame and "Motivo" on another).
        if (const auto *required = dynamic_cast<const platform::FieldRequiredError *>(&e)) {
            const platform::Field *f = m->TblServizi->findField(required->fieldName());
            const QString caption = shownCaption(this, required->fieldName());
            if (f && !caption.isEmpty())
                text.replace(u'\'' + f->displayLabel() + u'\'', u'\'' + caption + u'\'');
        }
        platform::messageDlg(QStringLiteral("Attenzione, completare tutti i campi.\r\n\r\n") + text, MsgKind::Warning,
                             platform::mbOK);
        platform::abortSilently();
    }
    return false;
}

void TfrmServizi::warnLinkLost(bool outcomeUnknown)
{
    const QString num = getNumeroScheda();
    const QString kept = QStringLiteral("\r\n\r\nQuanto inserito è conservato: quando il server risponde di nuovo "
                                        "premere \"Registra\".");
    if (outcomeUnknown)
        platform::messageDlg(QStringLiteral("Il collegamento con il server del database si è interrotto mentre il "
                                            "servizio n. %1 veniva registrato: non è noto se è stato registrato.")
                                     .arg(num)
                                 + kept
                                 + QStringLiteral(" Il programma controlla se il servizio è già registrato e non lo "
                                                  "registra due volte."),
                             MsgKind::Warning, platform::mbOK);
    else
        platform::messageDlg(QStringLiteral("Il collegamento con il server del database si è interrotto: il servizio "
                                            "n. %1 non è stato registrato.")
                                     .arg(num)
                                 + kept,
                             MsgKind::Warning, platform::mbOK);
    platform::abortSilently();
}

void TfrmServizi::vehiclePeriodChanged()
{
    // Another workstation or another open mission changed the vehicle's availability after the
    // operator chose its state here: read it again and let the operator choose once more.
    auto *frame = qobject_cast<TFrame118 *>(FrameServizio_.data());
    const QString vehicle = dmServizio_->TblServizi->fieldByName(QStringLiteral("mezzo"))->asString().trimmed();
    QString now;
    if (frame) {
        now = frame->rereadVehiclePeriod();
    } else {
        dmServizio_->qryMezziActive->cancel();
        dmServizio_->qryMezziActive->cancelUpdates();
        dmServizio_->qryMezziActive->refresh();
    }
    platform::messageDlg(QStringLiteral("La disponibilità del mezzo %1 è stata modificata nel frattempo da un'altra "
                                        "postazione o da un'altra scheda, quindi il servizio non è stato registrato.")
                                 .arg(vehicle)
                             + (now.isEmpty() ? QString() : QStringLiteral("\r\nOra il mezzo ") + now + u'.')
                             + QStringLiteral("\r\n\r\nScegliere di nuovo la posizione del mezzo e premere "
                                              "\"Registra\": quanto inserito è conservato."),
                         MsgKind::Warning, platform::mbOK);
    platform::abortSilently();
}

void TfrmServizi::BtnCancClick()
{
    std::unique_ptr<TFrmAnnulla> dlg(new TFrmAnnulla(this, dmServizio_));
    FrmAnnulla = dlg.get();
    const int result = dlg->exec();
    data_serv->setFocus();
    if (result != TFrmAnnulla::mrYes)
        return;
    // The cancelled service is stored with its number only: no persons, no change of vehicle state.
    dmServizio_->TblTrasport->cancel();
    dmServizio_->TblTrasport->cancelUpdates();
    dmServizio_->qryMezziActive->cancel();
    dmServizio_->qryMezziActive->cancelUpdates();
    if (Save()) {
        refreshHomePage();
        FormClose();
    }
}

void TfrmServizi::Btn118Click()
{
    const int code = typeCode();
    if (code != 1 && code != 4) {
        platform::messageDlg(QStringLiteral("Attenzione, questa non è una missione 118 o di automedica"),
                             MsgKind::Warning, platform::mbOK);
        return;
    }
    std::unique_ptr<TFrm118> dlg(new TFrm118(this));
    Frm118 = dlg.get();
    dlg->fill(dmServizio_, TFrm118::Destination::TownOrPlace);
    dlg->exec();
}

void TfrmServizi::FormClose()
{
    if (!serviceSaved()) {
        // OK, not "Annulla": that is the form's own button that cancels the service.
        platform::messageDlg(QStringLiteral("Attenzione , Modifiche in corso"), MsgKind::Warning, platform::mbOK);
        platform::abortSilently();
    }
    if (frame::TFrmAuto *main = frame::FrmAuto) {
        // The form is acted on while its tab is selected; make sure the tab removed is its own.
        for (int i = 1; i < main->TabControl1->count(); ++i) {
            if (main->tabForm(i) == this) {
                const QSignalBlocker block(main->TabControl1);
                main->TabControl1->setCurrentIndex(i);
                break;
            }
        }
        if (main->tabForm(main->TabControl1->currentIndex()) == this)
            main->closeCurrentFormTab();
    }
    hide();
    deleteLater();
}

} // namespace reg
