-- Sirpalo: generated register.
-- Replaces the services and transported persons of the current database with
-- @gen_count generated services, numbered 1..@gen_count, the last one dated
-- today and @gen_per_day services a day (150 when unset) going back in time,
-- and leaves the numbering at @gen_count. Used for the demo data and for the
-- benchmarks (db/server.sh genregister DIR DBNAME N):
--   SET @gen_count = 1000000;  then this file, on the same connection.
-- Names of staff, clients, hospitals, vehicles and reasons come from the
-- database's own tables where they have rows, so the lookups must be loaded.
-- Values are derived from CRC32 of the service number: the same count always
-- gives the same register (apart from the dates, which end today).

SET NAMES utf8mb4;

DELIMITER //
BEGIN NOT ATOMIC
    IF @gen_count IS NULL OR @gen_count < 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'gen_register.sql: set @gen_count first';
    END IF;
END //
DELIMITER ;

SET @gen_per_day = IFNULL(@gen_per_day, 150);

-- The crew: the active staff numbered from 0 in id order (or, without staff, twenty names),
-- found by number. A pick list in one text, as below, would make each service scan a text that
-- grows with the staff.
CREATE OR REPLACE TEMPORARY TABLE gen_crew (n INT NOT NULL, cognome VARCHAR(30) NOT NULL, PRIMARY KEY (n));
INSERT INTO gen_crew (n, cognome)
    SELECT ROW_NUMBER() OVER (ORDER BY id) - 1, cognome FROM gestvol
    WHERE dimiss = 0 AND aspett = 0 AND cognome <> '';
SET @crew = CONCAT_WS('|',
    'ROSSI MARCO', 'BIANCHI LUCA', 'FERRARI GIULIA', 'ESPOSITO ANDREA', 'ROMANO SARA',
    'COLOMBO DAVIDE', 'RICCI ELENA', 'MARINO PAOLO', 'GRECO CHIARA', 'BRUNO MATTEO',
    'GALLO FRANCESCA', 'CONTI SIMONE', 'DE LUCA ANNA', 'MANCINI STEFANO', 'COSTA MARTA',
    'GIORDANO ALESSIO', 'RIZZO VALENTINA', 'LOMBARDI FABIO', 'MORETTI LAURA', 'BARBIERI PIETRO');
INSERT INTO gen_crew (n, cognome)
    SELECT seq - 1, SUBSTRING_INDEX(SUBSTRING_INDEX(@crew, '|', seq), '|', -1) FROM seq_1_to_20
    WHERE NOT EXISTS (SELECT 1 FROM gestvol WHERE dimiss = 0 AND aspett = 0 AND cognome <> '');
SELECT COUNT(*) INTO @n_crew FROM gen_crew;

-- Pick lists: values separated by '|'.
SELECT GROUP_CONCAT(ragsoc ORDER BY cod SEPARATOR '|') INTO @c118 FROM cliente WHERE ragsoc LIKE '%118%';
SELECT GROUP_CONCAT(ragsoc ORDER BY cod SEPARATOR '|') INTO @cli FROM cliente WHERE ragsoc NOT LIKE '%118%';
SELECT GROUP_CONCAT(ospedale ORDER BY id SEPARATOR '|'), GROUP_CONCAT(paese ORDER BY id SEPARATOR '|')
    INTO @hosp, @hosp_town FROM ospedali;
SELECT GROUP_CONCAT(cod_auto ORDER BY id SEPARATOR '|') INTO @all_park FROM park;
SELECT GROUP_CONCAT(cod_auto ORDER BY id SEPARATOR '|') INTO @amb FROM park WHERE tipo = 'AMBULANZA';
SELECT GROUP_CONCAT(cod_auto ORDER BY id SEPARATOR '|') INTO @med FROM park WHERE tipo = 'AUTOMEDICA';
SELECT GROUP_CONCAT(cod_auto ORDER BY id SEPARATOR '|') INTO @dis FROM park WHERE tipo = 'TRASPORTO DISABILI';
SELECT GROUP_CONCAT(LEFT(motivo, 30) ORDER BY motivo SEPARATOR '|') INTO @reasons FROM mod_error;
SELECT GROUP_CONCAT(tiposerv ORDER BY cod SEPARATOR '|') INTO @types FROM tipo_serv WHERE cod BETWEEN 1 AND 8;
SET @c118 = IFNULL(@c118, '118 GETTONE'),
    @cli = IFNULL(@cli, 'PRIVATO'),
    @hosp = IFNULL(@hosp, 'H. CIVILE'),
    @hosp_town = IFNULL(@hosp_town, 'LORMEZZO (LZ)'),
    @all_park = IFNULL(@all_park, 'AMB1'),
    @amb = IFNULL(@amb, @all_park),
    @med = IFNULL(@med, @all_park),
    @dis = IFNULL(@dis, @all_park),
    @reasons = IFNULL(@reasons, 'ERRORE DI INSERIMENTO'),
    @types = IFNULL(@types, '118|STAZIONAMENTO|TRASPORTO|AUTOMEDICA|TRASPORTO AMBULANZA|TRASPORTO DISABILI|TRASPORTO AMB. H|GUARDIA MEDICA');
SET @streets = 'VIA ROMA|VIA GARIBALDI|VIA MAZZINI|CORSO ITALIA|VIA DANTE|VIA VERDI|PIAZZA DUOMO|VIA DEI MILLE|VIALE EUROPA|VIA CAVOUR|VIA MATTEOTTI|VIA DELLE ROSE|VIA DEL LAGO|VIA SAN ROCCO|VIALE DEI PINI';
SET @towns = 'LORMEZZO|LORMEZZO|LORMEZZO|VALDORNA|PIANELLO|CASTELFERRO|SAN QUIRICO|BORGOLUCE';
SET @why118 = 'DOLORE TORACICO|CADUTA ACCIDENTALE|MALORE IN CASA|INCIDENTE STRADALE|DIFFICOLTA RESPIRATORIA|PERDITA DI COSCIENZA|TRAUMA SPORTIVO|INTOSSICAZIONE|ICTUS SOSPETTO|CRISI CONVULSIVA';
SET @whytr = 'DIALISI|VISITA SPECIALISTICA|DIMISSIONE|RICOVERO PROGRAMMATO|TERAPIA RIABILITATIVA|ESAMI DIAGNOSTICI|TRASFERIMENTO';
SET @whyst = 'FIERA DI PRIMAVERA|PARTITA DI CALCIO|CONCERTO IN PIAZZA|GARA CICLISTICA|SAGRA PAESANA';
SET @whygm = 'VISITA DOMICILIARE|TURNO NOTTURNO|TURNO FESTIVO';
SET @first = 'MARIO|GIUSEPPE|ANNA|MARIA|LUIGI|ROSA|FRANCO|LUCIA|CARLO|TERESA|GIOVANNI|ELENA|ANTONIO|PAOLA|SERGIO|RITA';
SET @last = 'ROSSI|VERDI|NERI|GIALLI|BASSI|ALTI|MORO|SERRA|FONTANA|CARUSO|VILLA|FERRI|POZZI|SALA|TESTA|MARCHI|BIANCO|FABBRI|ORLANDI|SANTORO';
SET @codes = 'VERDE|VERDE|GIALLO|GIALLO|ROSSO';
SET @outcome = 'REGOLARE|REGOLARE|REGOLARE|REGOLARE|REGOLARE|REGOLARE|REGOLARE|REGOLARE|REGOLARE|REGOLARE|REGOLARE|REGOLARE|TRATTATO SUL POSTO|RIFIUTO TRASPORTO|DECEDUTO|INTERROTTO DA CENTRALE|TRASPORTO CON MSA';

SET @n_c118 = 1 + LENGTH(@c118) - LENGTH(REPLACE(@c118, '|', '')),
    @n_cli = 1 + LENGTH(@cli) - LENGTH(REPLACE(@cli, '|', '')),
    @n_hosp = 1 + LENGTH(@hosp) - LENGTH(REPLACE(@hosp, '|', '')),
    @n_amb = 1 + LENGTH(@amb) - LENGTH(REPLACE(@amb, '|', '')),
    @n_med = 1 + LENGTH(@med) - LENGTH(REPLACE(@med, '|', '')),
    @n_dis = 1 + LENGTH(@dis) - LENGTH(REPLACE(@dis, '|', '')),
    @n_reasons = 1 + LENGTH(@reasons) - LENGTH(REPLACE(@reasons, '|', '')),
    @n_streets = 1 + LENGTH(@streets) - LENGTH(REPLACE(@streets, '|', '')),
    @n_towns = 1 + LENGTH(@towns) - LENGTH(REPLACE(@towns, '|', '')),
    @n_why118 = 1 + LENGTH(@why118) - LENGTH(REPLACE(@why118, '|', '')),
    @n_whytr = 1 + LENGTH(@whytr) - LENGTH(REPLACE(@whytr, '|', '')),
    @n_whyst = 1 + LENGTH(@whyst) - LENGTH(REPLACE(@whyst, '|', '')),
    @n_whygm = 1 + LENGTH(@whygm) - LENGTH(REPLACE(@whygm, '|', '')),
    @n_first = 1 + LENGTH(@first) - LENGTH(REPLACE(@first, '|', '')),
    @n_last = 1 + LENGTH(@last) - LENGTH(REPLACE(@last, '|', '')),
    @n_codes = 1 + LENGTH(@codes) - LENGTH(REPLACE(@codes, '|', '')),
    @n_outcome = 1 + LENGTH(@outcome) - LENGTH(REPLACE(@outcome, '|', ''));

-- Session only: an empty table loaded with unique and foreign-key checks off
-- takes InnoDB's bulk path (no per-row undo log, indexes built by sorting).
SET SESSION unique_checks = 0, foreign_key_checks = 0;
TRUNCATE TABLE trasport;
TRUNCATE TABLE servizi;

-- In the derived table: s the number, t the type code (mostly 118 missions),
-- x whether it was cancelled, o the outcome, d the days before today, m the
-- minute of the day it started, h and g two hashes for the other choices.
INSERT INTO servizi (num, tipo, cliente, num118, stato, luogo, luogo_citta, motivo,
        destinaz, destinaz_citta, cs, autista, milite, milite2, centralino,
        ora_posto, ora_caric, ora_dest, ora_lib, km, mezzo, bolla, trasp_a, trasp_r,
        data_serv, ora_serv, ora_part, ora_fine, note, deleted, costo, pagato,
        riferimenti, DAE, MSA, MSAonB, ELI, VVF, POLIZ, VNOTE, MSB, bolla2)
SELECT s,
    IF(x, SUBSTRING_INDEX(SUBSTRING_INDEX(@reasons, '|', 1 + (g >> 4) % @n_reasons), '|', -1),
          SUBSTRING_INDEX(SUBSTRING_INDEX(@types, '|', t), '|', -1)),
    CASE t WHEN 1 THEN SUBSTRING_INDEX(SUBSTRING_INDEX(@c118, '|', 1 + (h >> 5) % @n_c118), '|', -1)
           WHEN 4 THEN '118'
           ELSE SUBSTRING_INDEX(SUBSTRING_INDEX(@cli, '|', 1 + (h >> 5) % @n_cli), '|', -1) END,
    IF(t IN (1, 4), CONCAT('LZ', LPAD(s % 100000, 5, '0')), NULL),
    o,
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@streets, '|', 1 + (h >> 7) % @n_streets), '|', -1),
           ' N. ', 1 + (g >> 9) % 120),
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@towns, '|', 1 + (g >> 11) % @n_towns), '|', -1), ' (LZ)'),
    CASE WHEN t IN (1, 4) THEN SUBSTRING_INDEX(SUBSTRING_INDEX(@why118, '|', 1 + (h >> 9) % @n_why118), '|', -1)
         WHEN t = 2 THEN SUBSTRING_INDEX(SUBSTRING_INDEX(@whyst, '|', 1 + (h >> 9) % @n_whyst), '|', -1)
         WHEN t = 8 THEN SUBSTRING_INDEX(SUBSTRING_INDEX(@whygm, '|', 1 + (h >> 9) % @n_whygm), '|', -1)
         ELSE SUBSTRING_INDEX(SUBSTRING_INDEX(@whytr, '|', 1 + (h >> 9) % @n_whytr), '|', -1) END,
    IF(carried, SUBSTRING_INDEX(SUBSTRING_INDEX(@hosp, '|', 1 + (g >> 13) % @n_hosp), '|', -1), NULL),
    IF(carried, SUBSTRING_INDEX(SUBSTRING_INDEX(@hosp_town, '|', 1 + (g >> 13) % @n_hosp), '|', -1), NULL),
    IF(t IN (1, 2, 4, 5, 7), (SELECT cognome FROM gen_crew WHERE n = c % @n_crew), NULL),
    (SELECT cognome FROM gen_crew WHERE n = (c + 1) % @n_crew),
    IF(t <> 8, (SELECT cognome FROM gen_crew WHERE n = (c + 2) % @n_crew), NULL),
    IF(t IN (1, 5) AND g % 3 = 0, (SELECT cognome FROM gen_crew WHERE n = (c + 3) % @n_crew), NULL),
    (SELECT cognome FROM gen_crew WHERE n = (g >> 17) % @n_crew),
    IF(t IN (1, 4, 5, 7), TIME_FORMAT(SEC_TO_TIME(((m + 12) % 1440) * 60), '%H.%i'), NULL),
    IF(carried, TIME_FORMAT(SEC_TO_TIME(((m + 25) % 1440) * 60), '%H.%i'), NULL),
    IF(carried, TIME_FORMAT(SEC_TO_TIME(((m + 45) % 1440) * 60), '%H.%i'), NULL),
    TIME_FORMAT(SEC_TO_TIME(((m + 60) % 1440) * 60), '%H.%i'),
    IF(t = 2, 0, 3 + (g >> 20) % 60),
    CASE WHEN t = 4 OR t = 8 THEN SUBSTRING_INDEX(SUBSTRING_INDEX(@med, '|', 1 + (g >> 6) % @n_med), '|', -1)
         WHEN t IN (3, 6) THEN SUBSTRING_INDEX(SUBSTRING_INDEX(@dis, '|', 1 + (g >> 6) % @n_dis), '|', -1)
         ELSE SUBSTRING_INDEX(SUBSTRING_INDEX(@amb, '|', 1 + (g >> 6) % @n_amb), '|', -1) END,
    IF(x, '0', LPAD(s % 100000, 5, '0')),
    IF(t IN (1, 4), SUBSTRING_INDEX(SUBSTRING_INDEX(@codes, '|', 1 + (h >> 23) % @n_codes), '|', -1), NULL),
    CASE WHEN t <> 1 THEN NULL
         WHEN o = 'TRATTATO SUL POSTO' THEN 'BIANCO'
         WHEN o = 'DECEDUTO' THEN 'NERO'
         WHEN carried THEN SUBSTRING_INDEX(SUBSTRING_INDEX(@codes, '|', 1 + (g >> 23) % @n_codes), '|', -1)
         ELSE NULL END,
    CURDATE() - INTERVAL d DAY,
    TIME_FORMAT(SEC_TO_TIME(m * 60), '%H.%i'),
    TIME_FORMAT(SEC_TO_TIME(((m + 3) % 1440) * 60), '%H.%i'),
    TIME_FORMAT(SEC_TO_TIME(((m + 75) % 1440) * 60), '%H.%i'),
    CASE WHEN x THEN 'SERVIZIO ANNULLATO' WHEN g % 11 = 0 THEN 'PAZIENTE COLLABORANTE' ELSE NULL END,
    x,
    CASE WHEN t = 1 THEN IF(h % 3 = 0, 60, 0) WHEN t IN (3, 5, 6, 7) THEN 20 + (g >> 20) % 60 ELSE NULL END,
    IF(g % 4 = 0, 1, 0),
    IF(h % 7 = 0, 'CITOFONO ROSSI', NULL),
    IF(t = 1 AND h % 2 = 0, 'True', 'False'),
    IF(t = 1 AND g % 9 = 0, 'True', 'False'),
    IF(t = 1 AND g % 18 = 0, 'True', 'False'),
    IF(t = 1 AND g % 97 = 0, 'True', 'False'),
    IF(t = 1 AND g % 41 = 0, 'True', 'False'),
    IF(t = 1 AND g % 13 = 0, 'True', 'False'),
    IF(t = 1 AND g % 29 = 0, 'True', 'False'),
    IF(t = 1 AND g % 17 = 0, 'True', 'False'),
    IF(t = 1 AND carried AND h % 23 = 0, LPAD((s + 1) % 100000, 5, '0'), NULL)
FROM (
    SELECT s, t, x, h, g, o, d, m,
        -- the crew are consecutive names of the list, so nobody has two roles
        (h >> 11) % @n_crew AS c,
        -- a patient travels to a destination: transports, and 118 missions with a transport outcome
        NOT x AND (t IN (3, 5, 6, 7) OR (t = 1 AND o IN ('REGOLARE', 'TRASPORTO CON MSA'))) AS carried
    FROM (
        SELECT s, h, g, t,
            g % 40 = 0 AS x,
            IF(t = 1, SUBSTRING_INDEX(SUBSTRING_INDEX(@outcome, '|', 1 + (h >> 26) % @n_outcome), '|', -1), 'REGOLARE') AS o,
            (@gen_count - s) DIV @gen_per_day AS d,
            -- the day's services in order, 9 minutes apart
            (@gen_per_day - 1 - (@gen_count - s) % @gen_per_day) * FLOOR(1380 / @gen_per_day) + h % 9 AS m
        FROM (
            SELECT seq AS s, CRC32(seq) AS h, CRC32(seq + 1000000007) AS g,
                ELT(1 + CRC32(seq) % 20, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 5, 5, 6, 6, 7, 2, 4, 4, 8, 8) AS t
            FROM seq_1_to_4294967295
            WHERE seq <= @gen_count
        ) base
    ) pick
) srv
ORDER BY s;

-- Transported persons: one for most services that carried someone, two for some.
INSERT INTO trasport (num, nominativo, indirizzo, cap, paese, datan, socio)
SELECT sv.num,
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@last, '|', 1 + (CRC32(sv.num * 2 + k.seq) >> 3) % @n_last), '|', -1), ' ',
           SUBSTRING_INDEX(SUBSTRING_INDEX(@first, '|', 1 + (CRC32(sv.num * 2 + k.seq) >> 8) % @n_first), '|', -1)),
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@streets, '|', 1 + (CRC32(sv.num * 2 + k.seq) >> 12) % @n_streets), '|', -1),
           ' N. ', 1 + CRC32(sv.num * 2 + k.seq) % 90),
    IF(CRC32(sv.num * 2 + k.seq) % 5 = 0, NULL, 40100 + CRC32(sv.num * 2 + k.seq) % 8),
    SUBSTRING_INDEX(sv.luogo_citta, ' (', 1),
    DATE '1930-01-01' + INTERVAL (CRC32(sv.num * 2 + k.seq) >> 16) % 30000 DAY,
    IF(CRC32(sv.num * 2 + k.seq) % 6 = 0, 1, 0)
FROM servizi sv
JOIN seq_1_to_2 k ON k.seq <= IF(sv.num % 9 = 0, 2, 1)
WHERE sv.deleted = 0 AND sv.destinaz IS NOT NULL
ORDER BY sv.num, k.seq;

SET SESSION unique_checks = 1, foreign_key_checks = 1;
DROP TEMPORARY TABLE gen_crew;

-- The next service form gets the number after the last generated one.
DELETE FROM sequence;
INSERT INTO sequence (id) VALUES (@gen_count);
