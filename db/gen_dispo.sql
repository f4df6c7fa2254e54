-- Vehicle availability for the benchmarks: @dispo_vehicles vehicles (30 when unset) coded
-- G01, G02, ..., each with @dispo_per_day periods a day (3 when unset) over the last @dispo_days
-- days (ten years when unset). Every period has ended but each vehicle's last one of today,
-- which is open (at the base, or at a post for every third vehicle). Run again, it replaces
-- what it made before.
SET @dispo_vehicles = IFNULL(@dispo_vehicles, 30);
SET @dispo_per_day = IFNULL(@dispo_per_day, 3);
SET @dispo_days = IFNULL(@dispo_days, 3653);
SET @dispo_post = (SELECT colonnina FROM colonnine ORDER BY id LIMIT 1);

DELETE FROM oraridispo WHERE mezzo LIKE 'G%';
DELETE FROM park WHERE cod_auto LIKE 'G%';

INSERT INTO park (cod_auto, tipo, modello, targa, immatric)
SELECT CONCAT('G', LPAD(seq, 2, '0')),
    IF(seq % 5 = 0, 'TRASPORTO DISABILI', 'AMBULANZA'),
    ELT(1 + seq % 3, 'DUCATO MAXI', 'TRANSIT', 'SPRINTER'),
    CONCAT('GZ', LPAD(seq, 3, '0'), 'XY'),
    CURDATE() - INTERVAL (seq % 12) YEAR
FROM seq_1_to_99
WHERE seq <= @dispo_vehicles;

-- Periods in the order they were entered: day by day, vehicle by vehicle.
INSERT INTO oraridispo (giorno, mezzo, convenzione, operativa, posizione, ora_inizio, ora_fine)
SELECT day, mezzo, conv, is_open,
    IF(is_open, IF(v % 3 = 0, @dispo_post, 'SEDE'), NULL),
    CONCAT(LPAD(start_min DIV 60, 2, '0'), '.', LPAD(start_min % 60, 2, '0')),
    IF(is_open, NULL, CONCAT(LPAD(LEAST(start_min + 420, 1439) DIV 60, 2, '0'), '.',
                             LPAD(LEAST(start_min + 420, 1439) % 60, 2, '0')))
FROM (
    SELECT CURDATE() - INTERVAL d.seq DAY AS day,
        CONCAT('G', LPAD(v.seq, 2, '0')) AS mezzo,
        v.seq AS v,
        ELT(1 + (v.seq + d.seq) % 4, 'EST', 'H16', 'H24', 'AGG') AS conv,
        d.seq = 0 AND p.seq = @dispo_per_day - 1 AS is_open,
        p.seq * FLOOR(1440 / @dispo_per_day) + (v.seq * 7) % 60 AS start_min,
        d.seq AS d, p.seq AS p
    FROM seq_0_to_36524 d
    JOIN seq_1_to_99 v ON v.seq <= @dispo_vehicles
    JOIN seq_0_to_23 p ON p.seq < @dispo_per_day
    WHERE d.seq < @dispo_days
) g
ORDER BY d DESC, v, p;
