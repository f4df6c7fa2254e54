-- Sirpalo: realistic transported persons for a generated register (after gen_register.sql, on
-- the same connection). Replaces the persons with as many drawn from large pools: about 300,000
-- names (1,000 surnames by 300 first names), 280,000 addresses (4,000 streets by 70 numbers) and
-- 2,000 towns, so that the suggestions of the persons' dialog meet the sizes of a real register.
-- Then the statistics are computed, so that plans do not depend on when the server does it.

SET @p_root = 'ROSS|BIANC|FERR|ESPOS|ROMAN|COLOMB|RICC|MARIN|GREC|BRUN|GALL|CONT|MANC|COST|GIORD|RIZZ|LOMBARD|MORETT|BARBIER|FONTAN|SANTOR|MARIAN|RINALD|CARUS|FERRAR|GALLI|MARTIN|LEON|LONG|GENTIL|MARTINELL|VITAL|SERR|COPPOL|DE SANT|D ANGEL|MARCHETT|PARIS|VILLA|CONTE|FERRAR|FABBR|BIANCHIN|MARCHES|BELL|CATTAN|GUERR|PELLEGRIN|PALUMB|SANN';
SET @p_end = 'I|INI|ETTI|ONI|ELLI|ATO|ANO|ESE|UCCI|IERI|OTTI|ACCI|UZZI|ARI|ERI|OLI|ICCHIO|ELLO|INO|ONE';
SET @p_first = 'MARIO|GIUSEPPE|ANNA|MARIA|LUIGI|ROSA|FRANCO|LUCIA|CARLO|TERESA|GIOVANNI|ELENA|ANTONIO|PAOLA|SERGIO|RITA|MARCO|GIULIA|LUCA|SARA|ANDREA|CHIARA|DAVIDE|FRANCESCA|PAOLO|LAURA|STEFANO|MARTA|FABIO|VALENTINA|PIETRO|ALESSIA|ROBERTO|SILVIA|GIORGIO|ALICE|MATTEO|GIORGIA|SIMONE|FEDERICA|ALBERTO|ILARIA|BRUNO|CARLA|ENRICO|DANIELA|VITTORIO|NADIA|RENATO|GRAZIA|EMILIO|ADRIANA|UMBERTO|LIDIA|CESARE|IRENE|ARTURO|OLGA|DARIO|NORA';
SET @p_second = 'MARIA|LUIGI|ANGELO|PIA';
SET @p_street = 'VIA|VIALE|PIAZZA|CORSO';
SET @p_town = 'SAN|MONTE|CASTEL|BORGO|VILLA|ROCCA|PIEVE|COLLE|PONTE|VALLE';
SET @p_tend = 'O|A|INO|ELLO';
SET @n_root = 1 + LENGTH(@p_root) - LENGTH(REPLACE(@p_root, '|', '')),
    @n_end = 1 + LENGTH(@p_end) - LENGTH(REPLACE(@p_end, '|', '')),
    @n_first = 1 + LENGTH(@p_first) - LENGTH(REPLACE(@p_first, '|', '')),
    @n_second = 1 + LENGTH(@p_second) - LENGTH(REPLACE(@p_second, '|', '')),
    @n_street = 1 + LENGTH(@p_street) - LENGTH(REPLACE(@p_street, '|', '')),
    @n_town = 1 + LENGTH(@p_town) - LENGTH(REPLACE(@p_town, '|', '')),
    @n_tend = 1 + LENGTH(@p_tend) - LENGTH(REPLACE(@p_tend, '|', ''));

SET SESSION unique_checks = 0, foreign_key_checks = 0;
TRUNCATE TABLE trasport;

-- One person for most services that carried someone, two for some; a, b, c, d four hashes.
INSERT INTO trasport (num, nominativo, indirizzo, cap, paese, datan, socio)
SELECT num,
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@p_root, '|', 1 + a % @n_root), '|', -1),
           SUBSTRING_INDEX(SUBSTRING_INDEX(@p_end, '|', 1 + (a >> 8) % @n_end), '|', -1), ' ',
           SUBSTRING_INDEX(SUBSTRING_INDEX(@p_first, '|', 1 + (a >> 16) % @n_first), '|', -1),
           IF(b % 5 = 0, '', CONCAT(' ', SUBSTRING_INDEX(SUBSTRING_INDEX(@p_second, '|', b % 5), '|', -1)))),
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@p_street, '|', 1 + c % @n_street), '|', -1), ' ',
           SUBSTRING_INDEX(SUBSTRING_INDEX(@p_root, '|', 1 + (c >> 4) % @n_root), '|', -1),
           SUBSTRING_INDEX(SUBSTRING_INDEX(@p_end, '|', 1 + (c >> 12) % @n_end), '|', -1),
           ' N. ', 1 + (c >> 20) % 70),
    IF(d % 5 = 0, NULL, 40100 + d % 900),
    CONCAT(SUBSTRING_INDEX(SUBSTRING_INDEX(@p_town, '|', 1 + d % @n_town), '|', -1), ' ',
           SUBSTRING_INDEX(SUBSTRING_INDEX(@p_root, '|', 1 + (d >> 4) % @n_root), '|', -1),
           SUBSTRING_INDEX(SUBSTRING_INDEX(@p_tend, '|', 1 + (d >> 12) % @n_tend), '|', -1)),
    DATE '1930-01-01' + INTERVAL (d >> 16) % 30000 DAY,
    IF(b % 6 = 0, 1, 0)
FROM (
    SELECT sv.num, k.seq,
        CRC32(CONCAT('n', sv.num * 2 + k.seq)) AS a, CRC32(CONCAT('s', sv.num * 2 + k.seq)) AS b,
        CRC32(CONCAT('i', sv.num * 2 + k.seq)) AS c, CRC32(CONCAT('t', sv.num * 2 + k.seq)) AS d
    FROM servizi sv
    JOIN seq_1_to_2 k ON k.seq <= IF(sv.num % 9 = 0, 2, 1)
    WHERE sv.deleted = 0 AND sv.destinaz IS NOT NULL
) p
ORDER BY num, seq;

SET SESSION unique_checks = 1, foreign_key_checks = 1;

ANALYZE TABLE servizi, trasport;
