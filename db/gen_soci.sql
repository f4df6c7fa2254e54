-- Members for the benchmarks: @soci_members members (100,000 when unset) with card numbers 1..n,
-- two family members and three yearly renewals each (the last three years, the current one
-- included). Names, streets and towns vary as real ones do. Run again, it replaces the members.
SET @soci_members = IFNULL(@soci_members, 100000);
SET @soci_year = YEAR(CURDATE());

-- The list by card number and the export by year read these (a database made before they were
-- in the schema gets them here).
ALTER TABLE soci ADD INDEX IF NOT EXISTS TESSERA (TESSERA);
ALTER TABLE soci_rinnovi ADD INDEX IF NOT EXISTS ANNO (ANNO);

DELETE FROM soci_familiari;
DELETE FROM soci_rinnovi;
DELETE FROM soci;

INSERT INTO soci (ID_SOCIO, TESSERA, NOMINATIVO, INDIRIZZO, CAP, CITTA, PROV, LUOGO_DI_NASCITA, DATA_DI_NASCITA,
                  CF, DATA_TESSERAMENTO, TRATTAMENTO_DATI, TELEFONO, PROFESSIONE, ZONA)
SELECT seq, seq,
    CONCAT(ELT(1 + seq % 23, 'ROSSI', 'RUSSO', 'FERRARI', 'ESPOSITO', 'BIANCHI', 'ROMANO', 'COLOMBO', 'RICCI',
               'MARINO', 'GRECO', 'BRUNO', 'GALLO', 'CONTI', 'DE LUCA', 'MANCINI', 'COSTA', 'GIORDANO', 'RIZZO',
               'LOMBARDI', 'MORETTI', 'D''ANGELO', 'BARBIERI', 'FONTANA'),
           ' ',
           ELT(1 + (seq DIV 23) % 19, 'MARIO', 'GIUSEPPE', 'ANNA', 'MARIA', 'LUCA', 'FRANCESCA', 'PAOLO', 'GIULIA',
               'ANDREA', 'CHIARA', 'MARCO', 'SARA', 'NICOLÒ', 'ELENA', 'STEFANO', 'LUCIA', 'FABIO', 'MARTA', 'PIETRO')),
    CONCAT(ELT(1 + seq % 7, 'VIA ', 'CORSO ', 'PIAZZA ', 'VIA ', 'VICOLO ', 'VIALE ', 'STRADA '),
           ELT(1 + (seq DIV 7) % 11, 'ROMA', 'GARIBALDI', 'MAZZINI', 'CAVOUR', 'DANTE', 'VERDI', 'MATTEOTTI',
               'XX SETTEMBRE', 'DELLA REPUBBLICA', 'SAN FRANCESCO', 'DEI MILLE'),
           ' ', 1 + seq % 180),
    IF(seq % 17 = 0, NULL, 10010 + seq % 90),
    ELT(1 + seq % 9, 'LORMEZZO', 'TORINO', 'CHIERI', 'MONCALIERI', 'PINEROLO', 'IVREA', 'SUSA', 'CARMAGNOLA', 'RIVOLI'),
    'TO',
    ELT(1 + seq % 6, 'TORINO', 'NAPOLI', 'MILANO', 'PALERMO', 'CUNEO', 'ASTI'),
    DATE('1930-01-01') + INTERVAL (seq * 7919) % 27000 DAY,
    CONCAT('CF', LPAD(seq, 14, '0')),
    DATE('2000-01-01') + INTERVAL (seq * 31) % 9000 DAY,
    seq % 2,
    CONCAT('011 ', LPAD((seq * 7349) % 10000000, 7, '0')),
    ELT(1 + seq % 5, 'IMPIEGATO', 'PENSIONATO', 'STUDENTE', 'OPERAIO', NULL),
    IF(seq % 4 = 0, NULL, seq % 12)
FROM seq_1_to_1000000
WHERE seq <= @soci_members;

INSERT INTO soci_familiari (ID_SOCIO, FAMILIARE)
SELECT seq, CONCAT('FAMILIARE ', k, ' DI ', seq)
FROM seq_1_to_1000000 JOIN (SELECT 1 AS k UNION ALL SELECT 2) two
WHERE seq <= @soci_members;

INSERT INTO soci_rinnovi (ID_SOCIO, ANNO, QUOTA, DATA_RINNOVO)
SELECT seq, @soci_year - k, 25 + (seq % 3) * 5,
    DATE(CONCAT(@soci_year - k, '-01-15')) + INTERVAL seq % 300 DAY
FROM seq_1_to_1000000 JOIN (SELECT 2 AS k UNION ALL SELECT 1 UNION ALL SELECT 0) three
WHERE seq <= @soci_members
ORDER BY seq, k DESC;

-- The members were replaced at once: the log of member changes starts again as another instance,
-- and the registry counts the members once.
TRUNCATE TABLE soci_registro;
UPDATE soci_istanza SET istanza = UUID() WHERE id = 1;
