/*
 * Turns one flat constant array of rows into table definitions that are looked up by name. A
 * heading row starts a table and the column rows after it belong to that table until the next
 * heading, so row order carries the structure. The first call to table() or tableNames() makes
 * catalogue() walk the array once, filling a list of definitions and an index from lower-case name
 * to list position. Later calls read that same constant object, so the references table() returns
 * stay valid while the program runs.
 */
#include "frame/Schema.h"

#include <QHash>

#include <stdexcept>

namespace schema {

namespace {

using platform::FieldDef;
using platform::FieldType;
using platform::TableDef;

// Shorthands for the type column of the rows below. Str is also the type a row gets when it names
// none.
constexpr FieldType Str = FieldType::String;
constexpr FieldType Chr = FieldType::FixedChar;
constexpr FieldType Int = FieldType::Integer;
constexpr FieldType Small = FieldType::SmallInt;
constexpr FieldType Flt = FieldType::Float;
constexpr FieldType Dat = FieldType::Date;
constexpr FieldType DTm = FieldType::DateTime;
constexpr FieldType Memo = FieldType::Memo;
constexpr FieldType Blob = FieldType::Blob;

// Bits that a row may combine, so a new flag needs the next free power of two. Req | Time is 5 and
// marks a column as both required and a time of day, as for ora_serv. Opt has no bit of its own:
// it only fills the place when a label follows. Key does not include Req, so an id column marked
// Key alone is not reported as required.
enum : unsigned { Opt = 0, Req = 1, Key = 2, Time = 4 }; // Time: a time of day, "hh.mm"

// The largest amount of money the operator may type: far beyond any real price or fee.
constexpr double kMaxMoney = 99999.99;

// One line of the catalogue: a table heading (tbl) or a column of the table above it.
struct Row {
    // Rows are filled by position, so the order of these members is part of the catalogue's
    // format: moving one or inserting another in the middle shifts the values of the rows below.
    // Members left out at the end of a row take the defaults given here.
    const char *name;
    FieldType type = Str;
    // Stays 0 for numbers, dates, memos and blobs; the text columns give a width.
    int size = 0;
    unsigned flags = Opt;
    // Null when the column has no caption of its own; it then reaches the definition as an empty
    // string.
    const char *label = nullptr;
    double min = 0, max = 0; // the range of a typed number; both 0: none
    // Last in the struct so that column rows can leave it out and stay columns; only heading()
    // sets it.
    bool tbl = false;
};

// Gives all the members in order to reach tbl at the end. The type, size and flags passed here
// have no effect, because the build loop reads nothing but the name of a heading.
constexpr Row heading(const char *name) { return {name, Str, 0, Opt, nullptr, 0, 0, true}; }

// Widths are in characters and must agree with db/schema.sql.
constexpr Row kCatalogue[] = {
    heading("servizi"),
    {"id", Int, 0, Key},
    {"num", Int, 0, Req, "Servizio Interno"},
    {"tipo", Str, 30, Req},
    {"cliente", Str, 30, Req, "Richiedente"},
    {"num118", Str, 10, Opt, "Numero scheda"},
    {"stato", Str, 25, Req, "Esito"},
    {"luogo", Str, 50, Req},
    {"luogo_citta", Str, 50, Req},
    {"motivo", Str, 30, Req, "Tipo di evento"},
    {"destinaz", Str, 50},
    {"destinaz_citta", Str, 50},
    {"cs", Str, 30, Opt, "Capo Servizio"},
    {"autista", Str, 30, Req},
    {"milite", Str, 30, Opt, "Milite"},
    {"milite2", Str, 30, Opt, "Milite/Allievo"},
    {"centralino", Str, 30, Req},
    {"ora_posto", Str, 8, Time, "Ora posto"},
    {"ora_caric", Str, 8, Time, "Ora caricato"},
    {"ora_dest", Str, 8, Time, "Ora attesa"},
    {"ora_lib", Str, 8, Time, "Ora libero"},
    {"km", Int, 0, Req},
    {"mezzo", Str, 5, Req},
    {"bolla", Str, 5, Req},
    {"trasp_a", Str, 10, Opt, "Codice invio"},
    {"trasp_r", Str, 10, Opt, "Codice trasporto"},
    {"data_serv", Dat, 0, Req},
    {"ora_serv", Str, 8, Req | Time, "Ora inizio"},
    {"ora_part", Str, 8, Time, "Ora partenza"},
    {"cod_stato", Int},
    {"cod_serv", Int},
    {"ora_fine", Str, 8, Req | Time, "Ora fine"},
    {"note", Blob, 0, Opt, "Note di servizio"},
    {"deleted", Int},
    {"costo", Flt},
    {"pagato", Int},
    {"num_fatt", Str, 5},
    {"fatturato", Int},
    {"riferimenti", Str, 50, Opt, "Riferimenti"},
    {"DAE", Str, 5, Req, "DAE a bordo"},
    {"MSA", Str, 5, Req, "MSA"},
    {"MSAonB", Str, 5, Req, "Equipe a bordo"},
    {"ELI", Str, 5, Req, "Elisoccorso"},
    {"VVF", Str, 5, Req, "VV.F."},
    {"POLIZ", Str, 5, Req, "Forze dell'ordine"},
    {"VNOTE", Str, 5, Req, "Altro / vedi note"},
    {"MSB", Str, 5, Req, "Altro MSB"},
    {"bolla2", Str, 5, Opt, "Bolla (2° pz)"},
    // The server's `convenzione` column is left out: no dataset carries it.

    heading("trasport"),
    {"id", Int, 0, Key},
    {"num", Int, 0, Req},
    {"nominativo", Chr, 40, Req},
    {"indirizzo", Chr, 40, Req},
    {"cap", Int, 0, Opt, "CAP", 0, 99999},
    {"paese", Chr, 20, Req},
    {"datan", Dat},
    {"socio", Int, 0, Req},

    heading("sequence"),
    {"id", Int},

    heading("gestvol"),
    {"id", Int, 0, Key},
    {"id_posizione", Int, 0, Opt, "Inquadramento"},
    {"tessera", Int, 0, Opt, "Matricola"},
    {"cognome", Str, 30, Req, "Nominativo"},
    {"grado", Chr, 2, Req, "Qualifica"},
    {"servizio", Int, 0, Req, "Servizio"},
    {"aspett", Int, 0, Req, "Aspettativa"},
    {"dae", Str, 20, Opt, "Matricola DAE"},
    {"dimiss", Int, 0, Req, "Dimesso"},
    {"serv_int", Int, 0, Opt, "Turno Completo"},
    {"indisposto", Int, 0, Opt, "Indisposto"},
    {"nome", Str, 20},
    {"nato_a", Str, 50, Opt, "Nato a"},
    {"nato_il", Dat, 0, Opt, "Nato il"},
    {"residenza", Str, 50, Opt, "Residenza"},
    {"abitazione", Str, 50, Opt, "Domicilio"},
    {"cf", Str, 20, Opt, "CF"},
    {"ci", Str, 20, Opt, "CI"},
    {"patente", Str, 25, Opt, "Patente"},
    {"profession", Str, 20, Opt, "Professione"},
    {"data_pres", Dat, 0, Opt, "Presentazione"},
    {"data_acc", Dat, 0, Opt, "Accettazione"},
    {"data_dim", Dat, 0, Opt, "Dimissione"},
    {"foto", Blob},
    {"note", Memo, 0, Opt, "Curriculum"},
    {"all_ac", Int},
    {"all_pat", Int},
    {"all_cf", Int},
    {"all_ci", Int},
    {"sesso", Chr, 1, Req, "Sesso"},
    {"studio", Str, 40, Opt, "Titolo di studio"},
    {"sq_fer", Chr, 2, Opt, "Squadra Feriale"},
    {"sq_fes", Chr, 2, Opt, "Squadra Festiva"},

    heading("posizione"),
    {"ID_POSIZIONE", Int, 0, Req},
    {"cod", Chr, 2, Req},
    {"posizione", Chr, 15, Req},

    heading("grado"),
    {"ID_GRADO", Int, 0, Req},
    {"COD", Chr, 2, Req},
    {"GRADO", Str, 20},

    heading("studio"),
    {"cod", Chr, 2, Req},
    {"studio", Chr, 40, Req},

    heading("sq_feriale"),
    {"id_feriale", Int},
    {"cod", Chr, 2, Req},
    {"squadra", Chr, 10, Req},

    heading("sq_festivi"),
    {"id_festivo", Int},
    {"cod", Chr, 2, Req},
    {"squadra", Chr, 10, Req},

    heading("oraridispo"),
    {"id", Int, 0, Key},
    {"giorno", Dat},
    {"mezzo", Chr, 5},
    {"convenzione", Chr, 5},
    {"operativa", Int, 0, Req},
    {"posizione", Str, 35},
    {"ora_inizio", Str, 8, Time, "Inizio disponibilità"},
    {"ora_fine", Str, 8, Time, "Fine disponibilità"},

    heading("park"),
    {"id", Int, 0, Key},
    {"cod_auto", Chr, 5, Req, "Mezzo"},
    {"tipo", Chr, 20, Req, "Tipologia"},
    {"modello", Chr, 20, Req, "Modello"},
    {"targa", Chr, 10, Opt, "Targa"},
    {"immatric", Dat, 0, Opt, "Immatricolazione"},

    heading("colonnine"),
    {"colonnina", Str, 35, Req, "Colonnina"},
    {"comune", Str, 35, Req, "Comune"},
    {"id", Int, 0, Key},
    {"latitudine", Str, 10},
    {"longitudine", Str, 10},

    heading("ospedali"),
    {"id", Int, 0, Key},
    {"ospedale", Str, 30, Opt, "Ospedale"},
    {"paese", Str, 30, Opt, "Comune"},
    {"latitudine", Str, 10},
    {"longitudine", Str, 10},

    // The clients grid of the settings dialog is titled by these labels.
    heading("cliente"),
    {"cod", Int, 0, Key, "Cod"},
    {"ragsoc", Chr, 30, Req, "Ragione sociale"},
    {"indirizzo", Chr, 30, Req, "Indirizzo"},
    {"telefono", Chr, 15, Req, "Telefono"},
    {"part_iva", Chr, 20, Req, "Partita IVA"},
    {"fax", Chr, 15},

    heading("costo"),
    {"id", Int, 0, Key},
    {"cod", Int, 0, Req},
    {"costo_fisso", Flt, 0, Req, "Costo fisso", 0, kMaxMoney},
    {"costo_km", Flt, 0, Opt, "Costo al km", 0, kMaxMoney},
    {"secondo_trasportato", Flt, 0, Req, "Secondo trasportato", 0, kMaxMoney},
    {"fermo_macchina", Flt, 0, Req, "Fermo macchina", 0, kMaxMoney},
    {"accompagnatore", Flt, 0, Opt, "Accompagnatore", 0, kMaxMoney},
    {"sconto_soci", Int, 0, Opt, "Sconto soci", 0, 100},

    heading("tipo_serv"),
    {"id", Int, 0, Req},
    {"tiposerv", Chr, 20, Req},
    {"cod", Int, 0, Req},

    heading("stato"),
    {"cod", Chr, 2, Req},
    {"statobolla", Chr, 25, Req},

    heading("modpart"),
    {"modo", Chr, 10, Req},

    // Wider than servizi.tipo, where the chosen reason is stored cut to 30.
    heading("mod_error"),
    {"motivo", Str, 50},

    heading("modelli"),
    {"id", Int, 0, Key},
    {"identificativo", Str, 40, Opt, "Identificativo"},
    {"nominativo", Str, 40, Opt, "Nome e Cognome"},
    {"indirizzo", Str, 40},
    {"cap", Int, 0, Opt, "CAP", 0, 99999},
    {"paese", Chr, 20},
    {"motivo", Str, 30},
    {"luogo", Str, 40, Opt, "Partenza"},
    {"luogo_citta", Str, 20},
    {"destinaz", Str, 40},
    {"destinaz_citta", Str, 20},
    {"km", Int},
    {"costo", Flt},
    {"viaggio", Chr, 10},
    {"richiedente", Chr, 30},
    {"ora_serv", Str, 8, Time, "Ora inizio"},
    {"ora_fine", Str, 8, Time, "Ora fine"},
    {"bolla", Chr, 5, Opt, "Bolla non necessaria"},

    heading("password"),
    {"app", Str, 20},
    {"password", Str, 64},

    heading("soci"),
    {"ID_SOCIO", Int, 0, Key},
    {"TESSERA", Int, 0, Req, "Numero Tessera"},
    {"NOMINATIVO", Str, 40, Req},
    {"INDIRIZZO", Str, 50, Req, "Residenza"},
    {"CAP", Int, 0, Opt, "CAP", 0, 99999},
    {"CITTA", Str, 40, Req},
    {"PROV", Str, 2, Req},
    {"LUOGO_DI_NASCITA", Str, 40, Req},
    {"DATA_DI_NASCITA", Dat, 0, Req},
    {"CF", Str, 20},
    {"DATA_TESSERAMENTO", Dat},
    {"TRATTAMENTO_DATI", Small},
    {"TELEFONO", Str, 40, Req},
    {"PROFESSIONE", Str, 20},
    {"ZONA", Int},

    heading("soci_familiari"),
    {"ID_FAMILIARI", Int, 0, Key},
    {"ID_SOCIO", Int},
    {"FAMILIARE", Str, 60},

    // DATA_RINNOVO is stamped by the server.
    heading("soci_rinnovi"),
    {"ID_RINNOVO", Int, 0, Key},
    {"ID_SOCIO", Int},
    {"ANNO", Int},
    {"QUOTA", Flt, 0, Opt, "Quota", 0, kMaxMoney},
    {"DATA_RINNOVO", DTm},
};

// The index holds positions and not pointers, because the list may move its elements in memory as
// tables are appended; a position stays right as long as nothing is removed or reordered.
struct Catalogue {
    QList<TableDef> tables;
    QHash<QString, qsizetype> byName; // lower-case name -> index in tables
};

// Built on the first call and shared by later ones. The initialisation of a local static is
// thread-safe, so two threads asking first at the same time still get one finished catalogue.
const Catalogue &catalogue()
{
    static const Catalogue cat = [] {
        Catalogue c;
        for (const Row &r : kCatalogue) {
            if (r.tbl) {
                // Done before the append, when the size of the list is still the position the new
                // table will take: servizi gets 0, trasport 1, sequence 2. With the two statements
                // swapped every name would point one table too far. A heading repeated under the
                // same name would take over the index entry, leaving the earlier table in the list
                // but out of reach by name.
                c.byName.insert(QString::fromLatin1(r.name).toLower(), c.tables.size());
                c.tables.append(TableDef{QString::fromLatin1(r.name), {}});
                continue;
            }
            FieldDef f;
            f.name = QString::fromLatin1(r.name);
            f.type = r.type;
            f.size = r.size;
            // Each flag is tested on its own bit: for ora_serv, 5 & Req is 1 and 5 & Time is 4,
            // both non-zero, while 5 & Key is 0.
            f.required = r.flags & Req;
            f.serverKey = r.flags & Key;
            // Labels are read as UTF-8 because some hold accented letters or signs, as in "Fine
            // disponibilità"; names are plain ASCII, for which Latin-1 is enough.
            f.displayLabel = r.label ? QString::fromUtf8(r.label) : QString();
            f.timeOfDay = r.flags & Time;
            f.minValue = r.min;
            f.maxValue = r.max;
            // Adds to the table of the latest heading, so the array must begin with a heading:
            // last() may not be called on an empty list. A row moved past a heading silently
            // changes table.
            c.tables.last().fields.append(f);
        }
        return c;
    }();
    return cat;
}

} // namespace

const platform::TableDef &table(const QString &name)
{
    const Catalogue &c = catalogue();
    // Lower-cased in the same way as the keys were, which is what makes case irrelevant: "GESTVOL"
    // finds the key gestvol and position 3.
    const auto it = c.byName.constFind(name.toLower());
    if (it == c.byName.cend())
        throw std::out_of_range("unknown table: " + name.toStdString());
    // A reference into the shared constant list, not a copy; a caller that needs a variant has to
    // copy the definition first.
    return c.tables.at(*it);
}

QStringList tableNames()
{
    QStringList names;
    // Goes through the list and not the hash, whose order is arbitrary. The names come out spelled
    // as in the headings, and table() accepts each of them.
    for (const TableDef &t : catalogue().tables)
        names.append(t.name);
    return names;
}

} // namespace schema
