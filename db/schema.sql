-- Sirpalo database: the tables. The service-numbering procedure is in db/sequence.sql.
-- Load into an existing, empty database:  mariadb DBNAME < db/schema.sql; then db/sequence.sql
-- Every table is utf8mb4 with a case-insensitive collation: names are looked up
-- without regard to case. Links between tables are by value, so there are no
-- foreign keys. Times of day are text 'hh.mm' (width 8 for typed times).

SET NAMES utf8mb4;

DROP TABLE IF EXISTS servizi, trasport, sequence, gestvol, posizione, grado, studio,
    sq_feriale, sq_festivi, oraridispo, park, colonnine, ospedali, cliente, costo,
    tipo_serv, stato, modpart, mod_error, modelli, password, soci, soci_familiari,
    soci_rinnovi;

-- The register: one row per service.
CREATE TABLE servizi (
    id             INT NOT NULL AUTO_INCREMENT,
    num            INT NOT NULL,
    tipo           VARCHAR(30) NOT NULL,
    cliente        VARCHAR(30),
    num118         VARCHAR(10),
    stato          VARCHAR(25),
    luogo          VARCHAR(50),
    luogo_citta    VARCHAR(50),
    motivo         VARCHAR(30),
    destinaz       VARCHAR(50),
    destinaz_citta VARCHAR(50),
    cs             VARCHAR(30),
    autista        VARCHAR(30),
    milite         VARCHAR(30),
    milite2        VARCHAR(30),
    centralino     VARCHAR(30) NOT NULL,
    ora_posto      VARCHAR(8),
    ora_caric      VARCHAR(8),
    ora_dest       VARCHAR(8),
    ora_lib        VARCHAR(8),
    km             INT,
    mezzo          VARCHAR(5),
    bolla          VARCHAR(5) NOT NULL,
    trasp_a        VARCHAR(10),
    trasp_r        VARCHAR(10),
    data_serv      DATE,
    ora_serv       VARCHAR(8),
    ora_part       VARCHAR(8),
    cod_stato      INT,
    cod_serv       INT,
    ora_fine       VARCHAR(8),
    note           MEDIUMBLOB,
    deleted        INT,
    costo          DOUBLE,
    pagato         INT,
    num_fatt       VARCHAR(5),
    fatturato      INT,
    riferimenti    VARCHAR(50),
    -- The numbering repair inserts rows without the scene flags: hence the defaults.
    DAE            VARCHAR(5) NOT NULL DEFAULT 'False',
    MSA            VARCHAR(5) NOT NULL DEFAULT 'False',
    MSAonB         VARCHAR(5) NOT NULL DEFAULT 'False',
    ELI            VARCHAR(5) NOT NULL DEFAULT 'False',
    VVF            VARCHAR(5) NOT NULL DEFAULT 'False',
    POLIZ          VARCHAR(5) NOT NULL DEFAULT 'False',
    VNOTE          VARCHAR(5) NOT NULL DEFAULT 'False',
    MSB            VARCHAR(5) NOT NULL DEFAULT 'False',
    bolla2         VARCHAR(5),
    convenzione    VARCHAR(20),
    PRIMARY KEY (id),
    UNIQUE KEY num (num),
    KEY data_serv (data_serv)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Transported persons of a service, linked by servizi.num.
CREATE TABLE trasport (
    id         INT NOT NULL AUTO_INCREMENT,
    num        INT,
    nominativo CHAR(40),
    indirizzo  CHAR(40),
    cap        INT,
    paese      CHAR(20),
    datan      DATE,
    socio      INT,
    PRIMARY KEY (id),
    -- Details are read by service number on a register of a million rows.
    KEY num (num),
    -- The persons dialog suggests the distinct names, addresses and towns: read from these
    -- indexes it takes milliseconds instead of seconds on a large register.
    KEY nominativo (nominativo),
    KEY indirizzo (indirizzo),
    KEY paese (paese)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The last service number handed out; always one row.
CREATE TABLE sequence (
    id INT NOT NULL,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Staff (volunteers).
CREATE TABLE gestvol (
    id           INT NOT NULL AUTO_INCREMENT,
    id_posizione INT,
    tessera      INT,
    cognome      VARCHAR(30),
    grado        CHAR(2),
    servizio     INT,
    aspett       INT,
    dae          VARCHAR(20),
    dimiss       INT,
    serv_int     INT,
    indisposto   INT,
    nome         VARCHAR(20),
    nato_a       VARCHAR(50),
    nato_il      DATE,
    residenza    VARCHAR(50),
    abitazione   VARCHAR(50),
    cf           VARCHAR(20),
    ci           VARCHAR(20),
    patente      VARCHAR(25),
    profession   VARCHAR(20),
    data_pres    DATE,
    data_acc     DATE,
    data_dim     DATE,
    foto         MEDIUMBLOB,
    note         MEDIUMTEXT,
    all_ac       INT,
    all_pat      INT,
    all_cf       INT,
    all_ci       INT,
    sesso        CHAR(1),
    studio       VARCHAR(40),
    sq_fer       CHAR(2),
    sq_fes       CHAR(2),
    PRIMARY KEY (id),
    KEY cognome (cognome),
    -- the active staff by name, read by every new service form (the key id rides along)
    KEY attivi (dimiss, aspett, cognome)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Lookups of the staff registry.
CREATE TABLE posizione (
    ID_POSIZIONE INT NOT NULL,
    cod          CHAR(2) NOT NULL,
    posizione    CHAR(15) NOT NULL,
    PRIMARY KEY (ID_POSIZIONE)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE grado (
    ID_GRADO INT NOT NULL,
    COD      CHAR(2) NOT NULL,
    GRADO    VARCHAR(20),
    PRIMARY KEY (ID_GRADO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE studio (
    cod    CHAR(2) NOT NULL,
    studio CHAR(40) NOT NULL,
    PRIMARY KEY (cod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE sq_feriale (
    id_feriale INT,
    cod        CHAR(2) NOT NULL,
    squadra    CHAR(10) NOT NULL,
    PRIMARY KEY (cod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE sq_festivi (
    id_festivo INT,
    cod        CHAR(2) NOT NULL,
    squadra    CHAR(10) NOT NULL,
    PRIMARY KEY (cod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Availability periods of the vehicles, one row per vehicle, day and period.
CREATE TABLE oraridispo (
    id          INT NOT NULL AUTO_INCREMENT,
    giorno      DATE,
    mezzo       CHAR(5),
    convenzione CHAR(5),
    operativa   INT,
    posizione   VARCHAR(35), -- as wide as a standby post's name
    ora_inizio  VARCHAR(8),
    ora_fine    VARCHAR(8),
    PRIMARY KEY (id),
    KEY giorno (giorno),
    KEY operativa (operativa)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Vehicles.
CREATE TABLE park (
    id       INT NOT NULL AUTO_INCREMENT,
    cod_auto CHAR(5),
    tipo     CHAR(20),
    modello  CHAR(20),
    targa    CHAR(10),
    immatric DATE,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Standby posts and hospitals; coordinates as decimal text.
CREATE TABLE colonnine (
    colonnina   VARCHAR(35),
    comune      VARCHAR(35),
    id          INT NOT NULL AUTO_INCREMENT,
    latitudine  VARCHAR(10),
    longitudine VARCHAR(10),
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE ospedali (
    id          INT NOT NULL AUTO_INCREMENT,
    ospedale    VARCHAR(30),
    paese       VARCHAR(30),
    latitudine  VARCHAR(10),
    longitudine VARCHAR(10),
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Clients and contracts.
CREATE TABLE cliente (
    cod       INT NOT NULL AUTO_INCREMENT,
    ragsoc    CHAR(30),
    indirizzo CHAR(30),
    telefono  CHAR(15),
    part_iva  CHAR(20),
    fax       CHAR(15),
    PRIMARY KEY (cod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Prices, one row per service type code.
CREATE TABLE costo (
    id                  INT NOT NULL AUTO_INCREMENT,
    cod                 INT,
    costo_fisso         DOUBLE,
    costo_km            DOUBLE,
    secondo_trasportato DOUBLE,
    fermo_macchina      DOUBLE,
    accompagnatore      DOUBLE,
    sconto_soci         INT,
    PRIMARY KEY (id),
    KEY cod (cod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Lookups of the service register.
CREATE TABLE tipo_serv (
    id       INT NOT NULL,
    tiposerv CHAR(20) NOT NULL,
    cod      INT NOT NULL,
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE stato (
    cod        CHAR(2) NOT NULL,
    statobolla CHAR(25) NOT NULL,
    PRIMARY KEY (statobolla)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE modpart (
    modo CHAR(10) NOT NULL,
    PRIMARY KEY (modo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Reasons of cancellation. The chosen reason is copied into servizi.tipo (30
-- characters) and cut there; the column is wider so that a longer reason can
-- still be kept here.
CREATE TABLE mod_error (
    motivo VARCHAR(50) NOT NULL,
    PRIMARY KEY (motivo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Templates of recurring transports.
CREATE TABLE modelli (
    id             INT NOT NULL AUTO_INCREMENT,
    identificativo VARCHAR(40),
    nominativo     VARCHAR(40),
    indirizzo      VARCHAR(40),
    cap            INT,
    paese          CHAR(20),
    motivo         VARCHAR(30),
    luogo          VARCHAR(40),
    luogo_citta    VARCHAR(20),
    destinaz       VARCHAR(40),
    destinaz_citta VARCHAR(20),
    km             INT,
    costo          DOUBLE,
    viaggio        CHAR(10),
    richiedente    CHAR(30),
    ora_serv       VARCHAR(8),
    ora_fine       VARCHAR(8),
    bolla          CHAR(5),
    PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Section passwords: md5() digests (32 hex characters); the width leaves room
-- for a longer digest should the check ever change.
CREATE TABLE password (
    app      VARCHAR(20) NOT NULL,
    password VARCHAR(64),
    PRIMARY KEY (app)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Members, their family members and their yearly renewals.
CREATE TABLE soci (
    ID_SOCIO          INT NOT NULL AUTO_INCREMENT,
    TESSERA           INT,
    NOMINATIVO        VARCHAR(40),
    INDIRIZZO         VARCHAR(50),
    CAP               INT,
    CITTA             VARCHAR(40),
    PROV              VARCHAR(2),
    LUOGO_DI_NASCITA  VARCHAR(40),
    DATA_DI_NASCITA   DATE,
    CF                VARCHAR(20),
    DATA_TESSERAMENTO DATE,
    TRATTAMENTO_DATI  SMALLINT,
    TELEFONO          VARCHAR(40),
    PROFESSIONE       VARCHAR(20),
    ZONA              INT,
    PRIMARY KEY (ID_SOCIO),
    KEY TESSERA (TESSERA)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE soci_familiari (
    ID_FAMILIARI INT NOT NULL AUTO_INCREMENT,
    ID_SOCIO     INT,
    FAMILIARE    VARCHAR(60),
    PRIMARY KEY (ID_FAMILIARI),
    KEY ID_SOCIO (ID_SOCIO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- DATA_RINNOVO is stamped by the server when the row is written.
CREATE TABLE soci_rinnovi (
    ID_RINNOVO   INT NOT NULL AUTO_INCREMENT,
    ID_SOCIO     INT,
    ANNO         INT,
    QUOTA        DOUBLE,
    DATA_RINNOVO DATETIME DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (ID_RINNOVO),
    KEY ID_SOCIO (ID_SOCIO),
    KEY ANNO (ANNO)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row for each save of the program, written in the save's own transaction: when the answer to
-- the commit is lost, looking the token up tells whether the save was stored. Deleted once known;
-- one left behind by a fault is deleted a week after it was written.
CREATE TABLE salvataggi (
    token  CHAR(36) NOT NULL,
    creato TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    PRIMARY KEY (token),
    KEY creato (creato)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

INSERT INTO sequence (id) VALUES (0);
