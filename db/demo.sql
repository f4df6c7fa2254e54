-- Sirpalo: demonstration data for the association of Lormezzo.
-- Load after schema.sql and lookups.sql, and follow it on the same connection
-- with gen_register.sql, which fills the register with the services of the
-- last four months using the staff, clients and vehicles below:
--   cat db/demo.sql db/gen_register.sql | mariadb DBNAME
-- (db/server.sh createdb DIR DBNAME demo does exactly that.)

SET NAMES utf8mb4;

-- Staff: 40 volunteers; 33-35 are on leave, 38-40 have left, 12 is unavailable.
SET @g_last = 'ROSSI|BIANCHI|FERRARI|ESPOSITO|ROMANO|COLOMBO|RICCI|MARINO|GRECO|BRUNO|GALLO|CONTI|DE LUCA|MANCINI|COSTA|GIORDANO|RIZZO|LOMBARDI|MORETTI|BARBIERI|FONTANA|SANTORO|MARIANI|RINALDI|CARUSO|FERRARA|GALLI|MARTINI|LEONE|LONGO|GENTILE|MARTINELLI|VITALE|LOMBARDO|SERRA|COPPOLA|DE SANTIS|MARCHETTI|PARISI|VILLA';
SET @g_first = 'MARCO|LUCA|GIULIA|ANDREA|SARA|DAVIDE|ELENA|PAOLO|CHIARA|MATTEO|FRANCESCA|SIMONE|ANNA|STEFANO|MARTA|ALESSIO|VALENTINA|FABIO|LAURA|PIETRO|ROBERTO|SILVIA|GIORGIO|MONICA|EMANUELE|ALICE|RICCARDO|SOFIA|TOMMASO|IRENE|LORENZO|BEATRICE|FILIPPO|CRISTINA|DANIELE|MARIA|NICOLA|ELISA|MICHELE|ILARIA';
SET @g_sex = 'M|M|F|M|F|M|F|M|F|M|F|M|F|M|F|M|F|M|F|M|M|F|M|F|M|F|M|F|M|F|M|F|M|F|M|F|M|F|M|F';
SET @g_grade = 'CS|AU|SO|CS|AU|SO|AL|CE|AU|SO|CS|AU|SO|IN|AU|SO|AL|CS|AU|SO|SO|AU|CS|ME|SO|AU|AL|CE|SO|AU|CS|SO|AU|SO|AL|SO|AU|SO|CS|SO';
SET @g_job = 'IMPIEGATO|STUDENTE|INFERMIERA|OPERAIO|INSEGNANTE|PENSIONATO|COMMESSA|ARTIGIANO|AGRICOLTORE|TECNICO';
SET @g_study = 'LICENZA MEDIA|DIPLOMA DI SCUOLA SUPERIORE|DIPLOMA DI SCUOLA SUPERIORE|LAUREA TRIENNALE|LAUREA MAGISTRALE|QUALIFICA PROFESSIONALE';
SET @g_street = 'VIA ROMA|VIA GARIBALDI|VIA MAZZINI|CORSO ITALIA|VIA DANTE|VIA VERDI|VIA DEI MILLE|VIALE EUROPA|VIA CAVOUR|VIA MATTEOTTI';
SET @g_town = 'LORMEZZO|LORMEZZO|VALDORNA|PIANELLO|CASTELFERRO';
SET @g_fer = 'LU|MA|ME|GI|VE';
SET @g_fes = 'S1|S2|D1|D2';

INSERT INTO gestvol (id_posizione, tessera, cognome, grado, servizio, aspett, dae, dimiss,
        serv_int, indisposto, nome, nato_a, nato_il, residenza, abitazione, cf, ci,
        patente, profession, data_pres, data_acc, data_dim, foto, note,
        all_ac, all_pat, all_cf, all_ci, sesso, studio, sq_fer, sq_fes)
SELECT IF(seq % 10 = 0, 2, IF(seq % 13 = 0, 3, 1)),
    1000 + seq,
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@g_last, '|', seq), '|', -1), ' ',
           SUBSTRING_INDEX(SUBSTRING_INDEX(@g_first, '|', seq), '|', -1)),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@g_grade, '|', seq), '|', -1),
    IF(seq BETWEEN 33 AND 40, 0, 1),
    IF(seq BETWEEN 33 AND 35, 1, 0),
    IF(seq % 3 = 0, CONCAT('DAE-LZ-', 4000 + seq), '0'),
    IF(seq >= 38, 1, 0),
    seq % 2,
    IF(seq = 12, 1, 0),
    NULL,
    SUBSTRING_INDEX(SUBSTRING_INDEX(@g_town, '|', 1 + seq % 5), '|', -1),
    DATE '1955-03-14' + INTERVAL (seq * 397) DAY,
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@g_street, '|', 1 + seq % 10), '|', -1), ' N. ', seq + 2,
           ' - ', SUBSTRING_INDEX(SUBSTRING_INDEX(@g_town, '|', 1 + (seq * 3) % 5), '|', -1)),
    IF(seq % 4 = 0, CONCAT('VIA DEL LAGO N. ', seq), NULL),
    CONCAT(UPPER(LEFT(REPLACE(SUBSTRING_INDEX(SUBSTRING_INDEX(@g_last, '|', seq), '|', -1), ' ', ''), 3)),
           UPPER(LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(@g_first, '|', seq), '|', -1), 3)),
           LPAD(55 + seq, 2, '0'), SUBSTRING('ABCDEHLMPRST', 1 + seq % 12, 1),
           LPAD(1 + seq % 28, 2, '0'), 'E', LPAD(100 + seq, 3, '0'), CHAR(65 + seq % 26)),
    CONCAT('CA', LPAD(seq * 7919 % 100000, 5, '0'), 'LZ'),
    IF(seq % 5 = 0, '0', '1'),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@g_job, '|', 1 + seq % 10), '|', -1),
    DATE '2012-01-10' + INTERVAL (seq * 83) DAY,
    DATE '2012-02-10' + INTERVAL (seq * 83) DAY,
    IF(seq >= 38, DATE '2024-06-30' + INTERVAL (seq - 38) * 60 DAY, NULL),
    NULL,
    IF(seq % 3 = 0, 'CORSO BLSD CONSEGUITO. CORSO TRAUMA ADVANCED.', 'CORSO DI PRIMO SOCCORSO DI BASE.'),
    0, 0, 0, 0,
    SUBSTRING_INDEX(SUBSTRING_INDEX(@g_sex, '|', seq), '|', -1),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@g_study, '|', 1 + seq % 6), '|', -1),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@g_fer, '|', 1 + seq % 5), '|', -1),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@g_fes, '|', 1 + seq % 4), '|', -1)
FROM seq_1_to_40
ORDER BY seq;

-- Members: 60, cards 1-60; family members for every third, renewals for each
-- year since joining (a few have lapsed).
SET @m_first = 'GIUSEPPE|MARIA|GIOVANNI|ANNA|ANTONIO|ROSA|FRANCESCO|TERESA|MARIO|LUCIA|LUIGI|CARLA|ANGELO|GIOVANNA|VINCENZO|FRANCA|PIETRO|ELENA|SALVATORE|PAOLA';
SET @m_last = 'BASSI|NERI|VERDI|GIALLI|MORO|FABBRI|ORLANDI|POZZI|SALA|TESTA|MARCHI|BIANCO|FERRI|CATTANEO|PELLEGRINI|SANNA|FARINA|BENEDETTI|GUERRA|MONTI';

INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CAP, CITTA, PROV, LUOGO_DI_NASCITA,
        DATA_DI_NASCITA, CF, DATA_TESSERAMENTO, TRATTAMENTO_DATI, TELEFONO, PROFESSIONE, ZONA)
SELECT seq,
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@m_last, '|', 1 + seq % 20), '|', -1), ' ',
           SUBSTRING_INDEX(SUBSTRING_INDEX(@m_first, '|', 1 + (seq * 7) % 20), '|', -1)),
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@g_street, '|', 1 + seq % 10), '|', -1), ' N. ', 1 + seq % 45),
    40100 + seq % 5,
    SUBSTRING_INDEX(SUBSTRING_INDEX(@g_town, '|', 1 + seq % 5), '|', -1),
    'LZ',
    SUBSTRING_INDEX(SUBSTRING_INDEX(@g_town, '|', 1 + (seq * 2) % 5), '|', -1),
    DATE '1940-05-02' + INTERVAL (seq * 211) DAY,
    IF(seq % 7 = 0, NULL,
       CONCAT(UPPER(LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(@m_last, '|', 1 + seq % 20), '|', -1), 3)),
              UPPER(LEFT(SUBSTRING_INDEX(SUBSTRING_INDEX(@m_first, '|', 1 + (seq * 7) % 20), '|', -1), 3)),
              LPAD(40 + seq % 60, 2, '0'), 'M', LPAD(1 + seq % 28, 2, '0'), 'E', LPAD(200 + seq, 3, '0'), 'K')),
    MAKEDATE(YEAR(CURDATE()) - 1 - seq % 8, 1 + (seq * 37) % 300),
    IF(seq % 9 = 0, 0, 1),
    CONCAT('0555 ', LPAD(seq * 4817 % 1000000, 6, '0')),
    IF(seq % 3 = 0, 'PENSIONATO', IF(seq % 3 = 1, 'IMPIEGATO', NULL)),
    1 + seq % 4
FROM seq_1_to_60
ORDER BY seq;

INSERT INTO soci_familiari (ID_SOCIO, FAMILIARE)
SELECT s.ID_SOCIO,
    CONCAT(SUBSTRING_INDEX(s.NOMINATIVO, ' ', 1), ' ',
           SUBSTRING_INDEX(SUBSTRING_INDEX(@m_first, '|', 1 + (s.TESSERA * 3 + k.seq) % 20), '|', -1))
FROM soci s
JOIN seq_1_to_2 k ON k.seq <= 1 + s.TESSERA % 2
WHERE s.TESSERA % 3 = 0
ORDER BY s.ID_SOCIO, k.seq;

-- Members whose card number is a multiple of 11 stopped renewing two years ago.
INSERT INTO soci_rinnovi (ID_SOCIO, ANNO, QUOTA, DATA_RINNOVO)
SELECT s.ID_SOCIO, y.seq, IF(s.TESSERA % 5 = 0, 25, 15),
    TIMESTAMP(MAKEDATE(y.seq, 10 + s.TESSERA % 60), '10:30:00')
FROM soci s
JOIN seq_1900_to_2200 y
    ON y.seq BETWEEN YEAR(s.DATA_TESSERAMENTO) AND YEAR(CURDATE()) - IF(s.TESSERA % 11 = 0, 2, 0)
WHERE MAKEDATE(y.seq, 10 + s.TESSERA % 60) <= CURDATE()
ORDER BY s.ID_SOCIO, y.seq;

-- Vehicle availability: this week from Monday to today, and last week. Past
-- periods are closed; today's are open (operativa = 1), one vehicle waits at a
-- standby post.
SET @monday = CURDATE() - INTERVAL WEEKDAY(CURDATE()) DAY;

INSERT INTO oraridispo (giorno, mezzo, convenzione, operativa, posizione, ora_inizio, ora_fine)
SELECT d.day, v.mezzo, v.conv,
    IF(d.day = CURDATE(), 1, 0),
    IF(d.day = CURDATE() AND v.mezzo = 'AMB2', 'PIAZZA DEL MERCATO', 'SEDE'),
    v.inizio,
    IF(d.day = CURDATE(), NULL, v.fine)
FROM (SELECT @monday - INTERVAL 7 DAY + INTERVAL seq DAY AS day
      FROM seq_0_to_13) d
JOIN (SELECT 'AMB1' AS mezzo, 'H24' AS conv, '07.00' AS inizio, '19.00' AS fine
      UNION ALL SELECT 'AMB2', 'H16', '08.00', '20.00'
      UNION ALL SELECT 'AM01', 'H24', '07.30', '19.30'
      UNION ALL SELECT 'DIS1', 'EST', '09.00', '13.00') v
WHERE d.day <= CURDATE()
  AND (v.mezzo <> 'DIS1' OR WEEKDAY(d.day) < 5)
ORDER BY d.day, v.mezzo;

-- An additional vehicle for today's event, still open.
INSERT INTO oraridispo (giorno, mezzo, convenzione, operativa, posizione, ora_inizio, ora_fine)
VALUES (CURDATE(), 'AMB3', 'AGG', 1, 'STAZIONE FERROVIARIA', '14.00', NULL);

-- Templates of recurring transports. The first one carries no price of its
-- own, so the tariffs price services until a template with a price is chosen.
INSERT INTO modelli (identificativo, nominativo, indirizzo, cap, paese, motivo, luogo,
        luogo_citta, destinaz, destinaz_citta, km, costo, viaggio, richiedente,
        ora_serv, ora_fine, bolla)
VALUES
    ('DIALISI BASSI ANDATA', 'BASSI GIUSEPPE', 'VIA ROMA N. 12', 40100, 'LORMEZZO', 'DIALISI',
     'VIA ROMA N. 12', 'LORMEZZO (LZ)', 'H. SANTA MARIA DEL LAGO', 'LORMEZZO (LZ)',
     6, 0, 'ANDATA', 'ASL LORMEZZO', '07.15', '07.45', 'FALSE'),
    ('DIALISI BASSI RITORNO', 'BASSI GIUSEPPE', 'VIA ROMA N. 12', 40100, 'LORMEZZO', 'DIALISI',
     'H. SANTA MARIA DEL LAGO', 'LORMEZZO (LZ)', 'VIA ROMA N. 12', 'LORMEZZO (LZ)',
     6, 0, 'RITORNO', 'ASL LORMEZZO', '12.00', '12.30', 'FALSE'),
    ('FISIOTERAPIA NERI', 'NERI MARIA', 'VIA DANTE N. 4', 40102, 'VALDORNA', 'TERAPIA RIABILITATIVA',
     'VIA DANTE N. 4', 'VALDORNA (LZ)', 'CASA DI CURA VILLA SERENA', 'PIANELLO (LZ)',
     14, 45, 'ANDATA', 'CLINICA VILLA SERENA', '09.00', '09.40', 'TRUE'),
    ('VISITA ORTOPEDICA SAN ROCCO', 'VERDI ANTONIO', 'VIA DEI TIGLI N. 14', 40100, 'LORMEZZO',
     'VISITA SPECIALISTICA', 'CASA DI RIPOSO SAN ROCCO', 'LORMEZZO (LZ)', 'POLICLINICO UNIVERSITARIO',
     'CASTELFERRO (LZ)', 22, 0, 'ANDATA', 'CASA DI RIPOSO SAN ROCCO', '10.00', '11.00', 'False'),
    ('RIENTRO MADONNA DELLE GRAZIE', 'MORO TERESA', 'VIA VERDI N. 31', 40104, 'SAN QUIRICO',
     'DIMISSIONE', 'H. MADONNA DELLE GRAZIE', 'SAN QUIRICO DI VALLE', 'VIA VERDI N. 31',
     'SAN QUIRICO (LZ)', 9, 60, 'RITORNO', 'PRIVATO', '15.30', '16.15', 'TRUE');

-- The register itself comes from gen_register.sql: about four months of services.
SET @gen_count = 360, @gen_per_day = 3;
