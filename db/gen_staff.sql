-- Sirpalo: generated staff registry.
-- Replaces the people of `gestvol` in the current database with @gen_staff
-- generated volunteers (db/server.sh genstaff DIR DBNAME N):
--   SET @gen_staff = 20000;  then this file, on the same connection.
-- Names, towns, qualifications, squads and dates vary as in a real registry:
-- one or two surnames and one or two first names (some people share a name), one
-- in five has a photo, one in three a curriculum. Values are derived from
-- CRC32 of the row number: the same count always gives the same registry.
-- Needs the lookup rows (grado, posizione, studio, squads).

SET NAMES utf8mb4;

DELIMITER //
BEGIN NOT ATOMIC
    IF @gen_staff IS NULL OR @gen_staff < 1 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'gen_staff.sql: set @gen_staff first';
    END IF;
END //
DELIMITER ;

SET @surnames = 'ROSSI|RUSSO|FERRARI|ESPOSITO|BIANCHI|ROMANO|COLOMBO|RICCI|MARINO|GRECO|BRUNO|GALLO|CONTI|DE LUCA|MANCINI|COSTA|GIORDANO|RIZZO|LOMBARDI|MORETTI|BARBIERI|FONTANA|SANTORO|MARIANI|RINALDI|CARUSO|FERRARA|GALLI|MARTINI|LEONE|LONGO|GENTILE|MARTINELLI|VITALE|LOMBARDO|SERRA|COPPOLA|DE SANTIS|D''ANGELO|MARCHETTI|PARISI|VILLA|CONTE|FERRO|FABBRI|BIANCO|MARINI|GRASSO|VALENTINI|MESSINA|SALA|DE ANGELIS|GATTI|PELLEGRINI|PALUMBO|SANNA|FARINA|RIZZI|MONTI|CATTANEO|MORELLI|AMATO|SILVESTRI|MAZZA|TESTA|GRASSI|PELLEGRINO|CARBONE|GIULIANI|BENEDETTI|BARONE|ROSSETTI|CAPUTO|MONTANARI|GUERRA|PALMIERI|BERNARDI|MARTINO|FIORE|DE ROSA';
SET @names = 'MARCO|LUCA|GIULIA|ANDREA|SARA|DAVIDE|ELENA|PAOLO|CHIARA|MATTEO|FRANCESCA|SIMONE|ANNA|STEFANO|MARTA|ALESSIO|VALENTINA|FABIO|LAURA|PIETRO|GIORGIO|ELISA|NICOLA|ALICE|RICCARDO|SOFIA|TOMMASO|IRENE|LORENZO|BEATRICE|EMANUELE|CRISTINA|ROBERTO|SILVIA|FEDERICO|MONICA|ALBERTO|PAOLA|MASSIMO|ROBERTA|ANTONIO|MARIA|GIUSEPPE|ROSA|FRANCO|LUCIA|SERGIO|RITA|DANIELE|NOEMI';
SET @towns = 'LORMEZZO|LORMEZZO|LORMEZZO|VALDORNA|PIANELLO|CASTELFERRO|SAN QUIRICO|BORGOLUCE|MONTESALVO|RIVAFREDDA';
SET @streets = 'VIA ROMA|VIA GARIBALDI|VIA MAZZINI|CORSO ITALIA|VIA DANTE|VIA VERDI|PIAZZA DUOMO|VIA DEI MILLE|VIALE EUROPA|VIA CAVOUR|VIA MATTEOTTI|VIA DELLE ROSE|VIA DEL LAGO|VIA SAN ROCCO|VIALE DEI PINI';
SET @jobs = 'IMPIEGATO|STUDENTE|OPERAIO|INSEGNANTE|PENSIONATO|INFERMIERE|COMMERCIANTE|ARTIGIANO|IMPIEGATA|STUDENTESSA|MEDICO|AUTISTA';
SET @gradi = (SELECT GROUP_CONCAT(COD ORDER BY ID_GRADO SEPARATOR '|') FROM grado);
SET @studi = (SELECT GROUP_CONCAT(studio ORDER BY studio SEPARATOR '|') FROM studio);
SET @fer = (SELECT GROUP_CONCAT(cod ORDER BY id_feriale SEPARATOR '|') FROM sq_feriale);
SET @fes = (SELECT GROUP_CONCAT(cod ORDER BY id_festivo SEPARATOR '|') FROM sq_festivi);
SET @gradi = IFNULL(@gradi, 'SO'), @studi = IFNULL(@studi, 'LICENZA MEDIA'), @fer = IFNULL(@fer, 'LU'), @fes = IFNULL(@fes, 'S1');
SET @n_surnames = 1 + LENGTH(@surnames) - LENGTH(REPLACE(@surnames, '|', '')),
    @n_names = 1 + LENGTH(@names) - LENGTH(REPLACE(@names, '|', '')),
    @n_towns = 1 + LENGTH(@towns) - LENGTH(REPLACE(@towns, '|', '')),
    @n_streets = 1 + LENGTH(@streets) - LENGTH(REPLACE(@streets, '|', '')),
    @n_jobs = 1 + LENGTH(@jobs) - LENGTH(REPLACE(@jobs, '|', '')),
    @n_gradi = 1 + LENGTH(@gradi) - LENGTH(REPLACE(@gradi, '|', '')),
    @n_studi = 1 + LENGTH(@studi) - LENGTH(REPLACE(@studi, '|', '')),
    @n_fer = 1 + LENGTH(@fer) - LENGTH(REPLACE(@fer, '|', '')),
    @n_fes = 1 + LENGTH(@fes) - LENGTH(REPLACE(@fes, '|', ''));

TRUNCATE TABLE gestvol;

-- In the derived table: s the row number, h, g and k hashes for the choices,
-- b the days from 1 Jan 1940 to the birth date, a the year of application.
INSERT INTO gestvol (id_posizione, tessera, cognome, grado, servizio, aspett, dae, dimiss, serv_int,
        indisposto, nato_a, nato_il, residenza, abitazione, cf, ci, patente, profession, data_pres,
        data_acc, data_dim, foto, note, sesso, studio, sq_fer, sq_fes)
SELECT 1 + (h >> 3) % 5,
    1000 + s,
    LEFT(CONCAT_WS(' ', SUBSTRING_INDEX(SUBSTRING_INDEX(@surnames, '|', 1 + h % @n_surnames), '|', -1),
                   IF(k % 4 = 0, SUBSTRING_INDEX(SUBSTRING_INDEX(@surnames, '|', 1 + (k >> 2) % @n_surnames), '|', -1), NULL),
                   SUBSTRING_INDEX(SUBSTRING_INDEX(@names, '|', 1 + g % @n_names), '|', -1),
                   IF(k % 3 = 0, SUBSTRING_INDEX(SUBSTRING_INDEX(@names, '|', 1 + (k >> 9) % @n_names), '|', -1), NULL)), 30),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@gradi, '|', 1 + (g >> 6) % @n_gradi), '|', -1),
    IF(dismissed, 0, 1),
    IF(NOT dismissed AND (h >> 9) % 25 = 0, 1, 0),
    IF((g >> 10) % 3 = 0, CONCAT('DAE-', LPAD(s, 6, '0')), NULL),
    dismissed,
    IF((h >> 12) % 4 = 0, 0, 1),
    IF((g >> 13) % 30 = 0, 1, 0),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@towns, '|', 1 + (g >> 15) % @n_towns), '|', -1),
    DATE('1940-01-01') + INTERVAL b DAY,
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@streets, '|', 1 + (h >> 16) % @n_streets), '|', -1), ' N. ',
           1 + (g >> 17) % 150, ' - ', SUBSTRING_INDEX(SUBSTRING_INDEX(@towns, '|', 1 + (h >> 18) % @n_towns), '|', -1)),
    IF((h >> 20) % 5 = 0, CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@streets, '|', 1 + (g >> 20) % @n_streets), '|', -1),
                                 ' N. ', 1 + (h >> 21) % 90), NULL),
    UPPER(LEFT(CONCAT(SUBSTR(MD5(s), 1, 6), 'X', SUBSTR(MD5(h), 1, 9)), 16)),
    CONCAT('CA', LPAD(h % 100000, 5, '0'), 'LZ'),
    IF((g >> 22) % 3 = 0, '0', '1'),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@jobs, '|', 1 + (h >> 23) % @n_jobs), '|', -1),
    MAKEDATE(a, 1 + (g >> 24) % 300),
    MAKEDATE(a, 1 + (g >> 24) % 300) + INTERVAL 30 DAY,
    IF(dismissed, MAKEDATE(a, 1 + (g >> 24) % 300) + INTERVAL 2 + (h >> 25) % 8 YEAR, NULL),
    IF(s % 5 = 0, CONCAT(UNHEX('FFD8FFE0'), REPEAT(UNHEX(MD5(s)), 700 + h % 300)), NULL),
    IF(s % 3 = 0, CONCAT('Corso di primo soccorso ', a, '.\nServizi in ambulanza dal ', a + 1, '.'), NULL),
    IF((g >> 26) % 2 = 0, 'M', 'F'),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@studi, '|', 1 + (h >> 27) % @n_studi), '|', -1),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@fer, '|', 1 + (g >> 28) % @n_fer), '|', -1),
    SUBSTRING_INDEX(SUBSTRING_INDEX(@fes, '|', 1 + (h >> 29) % @n_fes), '|', -1)
FROM (
    SELECT seq AS s, CRC32(CONCAT('p', seq)) AS h, CRC32(CONCAT('q', seq)) AS g, CRC32(CONCAT('k', seq)) AS k,
           CRC32(CONCAT('b', seq)) % 23000 AS b, 1995 + CRC32(CONCAT('a', seq)) % 30 AS a,
           IF(CRC32(CONCAT('d', seq)) % 12 = 0, 1, 0) AS dismissed
    FROM seq_1_to_4294967295
    WHERE seq <= @gen_staff
) gen
ORDER BY s;

-- The people emptied above went unseen by the staff triggers: the log of staff changes starts
-- again as another instance, and the crew lists read the whole staff once.
TRUNCATE TABLE gestvol_registro;
UPDATE gestvol_istanza SET istanza = UUID() WHERE id = 1;
