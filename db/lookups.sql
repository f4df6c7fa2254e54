-- Sirpalo: the rows the program expects to find in a new database.
-- The loader sets the session variable @init_password (the initial password of
-- the four sections) before this file runs; db/server.sh takes it from the
-- environment variable SIRPALO_INIT_PASSWORD.

SET NAMES utf8mb4;

-- Refuse to load without an initial password rather than storing md5(NULL).
DELIMITER //
BEGIN NOT ATOMIC
    IF @init_password IS NULL OR @init_password = '' THEN
        SIGNAL SQLSTATE '45000'
            SET MESSAGE_TEXT = 'lookups.sql: set @init_password before loading';
    END IF;
END //
DELIMITER ;

-- Service types; cod selects the service form's frame and the price row.
INSERT INTO tipo_serv (id, tiposerv, cod) VALUES
    (1, '118', 1),
    (2, 'STAZIONAMENTO', 2),
    (3, 'TRASPORTO', 3),
    (4, 'AUTOMEDICA', 4),
    (5, 'TRASPORTO AMBULANZA', 5),
    (6, 'TRASPORTO DISABILI', 6),
    (7, 'TRASPORTO AMB. H', 7),
    (8, 'GUARDIA MEDICA', 8);

-- Outcomes. The 118 frame lays itself out by cod: 0 treated without transport
-- (return code white), 1-3 patient transported (destination asked), 4 death
-- (black), 5 mission interrupted, 6 no transport. A regular outcome carries a
-- patient to a destination, so it is one of 1-3.
INSERT INTO stato (cod, statobolla) VALUES
    ('0', 'TRATTATO SUL POSTO'),
    ('0', 'NON NECESSARIO'),
    ('1', 'REGOLARE'),
    ('2', 'TRASPORTO CON MSA'),
    ('3', 'TRASPORTO CON ELISOCCORSO'),
    ('4', 'DECEDUTO'),
    ('5', 'INTERROTTO DA CENTRALE'),
    ('6', 'RIFIUTO TRASPORTO'),
    ('6', 'PAZIENTE NON TROVATO');

INSERT INTO modpart (modo) VALUES ('VERDE'), ('GIALLO'), ('ROSSO'), ('BIANCO'), ('NERO');

INSERT INTO mod_error (motivo) VALUES
    ('ERRORE DI INSERIMENTO'),
    ('ANNULLATO DALLA CENTRALE'),
    ('ANNULLATO DAL RICHIEDENTE'),
    ('SERVIZIO DUPLICATO'),
    ('MEZZO NON DISPONIBILE'),
    ('PAZIENTE GIA TRASPORTATO');

INSERT INTO posizione (ID_POSIZIONE, cod, posizione) VALUES
    (1, 'VO', 'VOLONTARIO'),
    (2, 'DI', 'DIPENDENTE'),
    (3, 'SC', 'SERVIZIO CIVILE'),
    (4, 'TI', 'TIROCINANTE'),
    (5, 'CO', 'CONSIGLIERE');

INSERT INTO grado (ID_GRADO, COD, GRADO) VALUES
    (1, 'AL', 'ALLIEVO'),
    (2, 'SO', 'SOCCORRITORE'),
    (3, 'AU', 'AUTISTA'),
    (4, 'CS', 'CAPO SERVIZIO'),
    (5, 'CE', 'CENTRALINISTA'),
    (6, 'IN', 'INFERMIERE'),
    (7, 'ME', 'MEDICO');

INSERT INTO studio (cod, studio) VALUES
    ('LE', 'LICENZA ELEMENTARE'),
    ('LM', 'LICENZA MEDIA'),
    ('QP', 'QUALIFICA PROFESSIONALE'),
    ('DI', 'DIPLOMA DI SCUOLA SUPERIORE'),
    ('LT', 'LAUREA TRIENNALE'),
    ('LA', 'LAUREA MAGISTRALE');

INSERT INTO sq_feriale (id_feriale, cod, squadra) VALUES
    (1, 'LU', 'LUNEDI'),
    (2, 'MA', 'MARTEDI'),
    (3, 'ME', 'MERCOLEDI'),
    (4, 'GI', 'GIOVEDI'),
    (5, 'VE', 'VENERDI');

INSERT INTO sq_festivi (id_festivo, cod, squadra) VALUES
    (1, 'S1', 'SABATO 1'),
    (2, 'S2', 'SABATO 2'),
    (3, 'D1', 'DOMENICA 1'),
    (4, 'D2', 'DOMENICA 2');

-- Clients. A new 118 mission presets the first client in key order, so the
-- 118 contracts come first; '118 GETTONE' has its own price rule.
INSERT INTO cliente (cod, ragsoc, indirizzo, telefono, part_iva, fax) VALUES
    (1, '118 GETTONE', 'VIA DEGLI OSPEDALI N. 1', '0555 100118', '80012340118', '0555 100119'),
    (2, '118 CONVENZIONE H24', 'VIA DEGLI OSPEDALI N. 1', '0555 100118', '80012340118', '0555 100119'),
    (3, '118 CONVENZIONE H16', 'VIA DEGLI OSPEDALI N. 1', '0555 100118', '80012340118', NULL),
    (4, 'ASL LORMEZZO', 'PIAZZA DELLA SANITA N. 3', '0555 220000', '01234560555', '0555 220001'),
    (5, 'COMUNE DI LORMEZZO', 'PIAZZA MUNICIPIO N. 1', '0555 330000', '00123450555', NULL),
    (6, 'CASA DI RIPOSO SAN ROCCO', 'VIA DEI TIGLI N. 14', '0555 441122', '02345670555', NULL),
    (7, 'CLINICA VILLA SERENA', 'VIALE DEI PINI N. 7', '0555 552233', '03456780555', '0555 552234'),
    (8, 'PRIVATO', 'N/A', 'N/A', 'N/A', NULL),
    (9, 'PRO LOCO LORMEZZO', 'VIA ROMA N. 21', '0555 663344', '04567890555', NULL),
    (10, 'SOCIETA SPORTIVA LORMEZZESE', 'VIA DELLO STADIO N. 2', '0555 774455', '05678900555', NULL);

-- One price row for every service type code.
INSERT INTO costo (cod, costo_fisso, costo_km, secondo_trasportato, fermo_macchina, accompagnatore, sconto_soci) VALUES
    (1, 60, 0.9, 25, 0, 0, 0),
    (2, 35, 0, 0, 20, 0, 0),
    (3, 20, 0.5, 15, 8, 10, 10),
    (4, 40, 0.8, 0, 0, 0, 0),
    (5, 30, 0.7, 15, 12, 0, 10),
    (6, 25, 0.6, 15, 8, 10, 20),
    (7, 45, 0, 0, 12, 0, 10),
    (8, 30, 0.5, 0, 0, 0, 0);

-- Hospitals and standby posts of the district around Lormezzo.
INSERT INTO ospedali (ospedale, paese, latitudine, longitudine) VALUES
    ('H. SANTA MARIA DEL LAGO', 'LORMEZZO (LZ)', '44.8123', '10.9412'),
    ('H. CIVILE SAN GIORGIO', 'VALDORNA (LZ)', '44.8577', '10.8764'),
    ('H. MADONNA DELLE GRAZIE', 'SAN QUIRICO DI VALLEMORTA (LZ)', '44.7431', '11.0126'),
    ('POLICLINICO UNIVERSITARIO', 'CASTELFERRO (LZ)', '44.9015', '11.0588'),
    ('H. PEDIATRICO SAN NICOLA', 'LORMEZZO (LZ)', '44.8190', '10.9350'),
    ('CASA DI CURA VILLA SERENA', 'PIANELLO (LZ)', '44.7902', '10.8811');

INSERT INTO colonnine (colonnina, comune, latitudine, longitudine) VALUES
    ('PIAZZA DEL MERCATO', 'LORMEZZO', '44.8155', '10.9388'),
    ('STAZIONE FERROVIARIA', 'LORMEZZO', '44.8098', '10.9461'),
    ('CASELLO AUTOSTRADALE LORMEZZO NORD', 'LORMEZZO', '44.8412', '10.9523'),
    ('PARCHEGGIO CENTRO COMMERCIALE', 'VALDORNA', '44.8531', '10.8820'),
    ('ROTATORIA SS 62', 'PIANELLO', '44.7870', '10.8905'),
    ('PIAZZALE DELLA CHIESA', 'CASTELFERRO', '44.8990', '11.0502');

INSERT INTO park (cod_auto, tipo, modello, targa, immatric) VALUES
    ('AMB1', 'AMBULANZA', 'DUCATO MAXI', 'LZ123AB', '2018-03-12'),
    ('AMB2', 'AMBULANZA', 'DUCATO MAXI', 'LZ456CD', '2020-06-30'),
    ('AMB3', 'AMBULANZA', 'TRANSIT', 'LZ789EF', '2016-11-04'),
    ('AM01', 'AUTOMEDICA', 'SUBARU FORESTER', 'LZ321GH', '2021-02-15'),
    ('DIS1', 'TRASPORTO DISABILI', 'DOBLO', 'LZ654IL', '2019-09-20'),
    ('DIS2', 'TRASPORTO DISABILI', 'TRAFIC', 'LZ987MN', '2015-05-08');

INSERT INTO password (app, password) VALUES
    ('GESTVOL', md5(@init_password)),
    ('ELSERV', md5(@init_password)),
    ('ADMIN', md5(@init_password)),
    ('SOCI', md5(@init_password));

-- The numbering starts from the row schema.sql stores (0); make sure it is there.
INSERT INTO sequence (id) SELECT 0 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM sequence);
