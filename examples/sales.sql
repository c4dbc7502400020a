-- The database of the bundled example reports: a small company with regions, departments,
-- employees, customers, products and two years of sales. The host builds sales.db from this
-- text the first time a report needs it; delete sales.db to have it built again.

CREATE TABLE region (
    region_id   TEXT PRIMARY KEY,        -- N, E, S, W
    region_name TEXT NOT NULL
);

CREATE TABLE department (
    dept_id    INTEGER PRIMARY KEY,
    dept_name  TEXT NOT NULL,
    region_id  TEXT REFERENCES region,
    manager_id INTEGER
);

CREATE TABLE employee (
    emp_id     INTEGER PRIMARY KEY,
    emp_fname  TEXT NOT NULL,
    emp_lname  TEXT NOT NULL,
    dept_id    INTEGER REFERENCES department,
    title      TEXT,
    status     TEXT NOT NULL DEFAULT 'A', -- A active, L on leave, T terminated
    salary     REAL,
    hire_date  TEXT,                      -- yyyy-mm-dd
    birth_date TEXT,
    start_time TEXT                       -- hh:mm:ss, first hour of the working day
);

CREATE TABLE customer (
    cust_id      INTEGER PRIMARY KEY,
    company_name TEXT NOT NULL,
    city         TEXT,
    region_id    TEXT REFERENCES region
);

CREATE TABLE product (
    prod_id    INTEGER PRIMARY KEY,
    prod_name  TEXT NOT NULL,
    unit_price REAL NOT NULL
);

CREATE TABLE sale (
    sale_id   INTEGER PRIMARY KEY,
    sale_date TEXT NOT NULL,              -- yyyy-mm-dd
    emp_id    INTEGER REFERENCES employee,
    cust_id   INTEGER REFERENCES customer,
    prod_id   INTEGER REFERENCES product,
    quantity  INTEGER NOT NULL,
    amount    REAL NOT NULL
);

BEGIN;

INSERT INTO region VALUES
    ('N', 'North'), ('E', 'East'), ('S', 'South'), ('W', 'West');

INSERT INTO department VALUES
    (100, 'Sales',            'N', 102),
    (200, 'Finance',          'E', 201),
    (300, 'Research & Development', 'W', 301),
    (400, 'Shipping',         'S', 401),
    (500, 'Marketing',        'N', NULL);

INSERT INTO employee VALUES
    (101, 'Ann',      'Andersen',  100, 'Sales Representative', 'A', 48500,    '2015-03-02', '1985-06-14', '08:00:00'),
    (102, 'Bob',      'Brown',     100, 'Sales Manager',        'A', 71250.5,  '2012-09-17', '1979-11-02', '08:30:00'),
    (103, 'Chloé',    'Clément',   100, 'Sales Representative', 'A', 46000,    '2019-01-07', '1991-02-28', '09:00:00'),
    (104, 'Dan',      'O''Connor', 100, 'Sales Representative', 'L', 45250.75, '2020-06-01', '1990-08-19', '09:00:00'),
    (105, 'Eve',      'Evans',     100, 'Sales Representative', 'T', 39800,    '2016-04-11', '1988-12-24', '08:00:00'),
    (201, 'Fay',      'Fischer',   200, 'Controller',           'A', 82000,    '2010-02-01', '1975-03-09', '07:30:00'),
    (202, 'Gus',      'García',    200, 'Accountant',           'A', 52300,    '2018-10-15', '1987-07-07', '08:00:00'),
    (203, 'Hana',     'Hoffmann',  200, 'Accountant',           'A', 50150.25, '2021-03-22', '1994-01-30', '08:15:00'),
    (301, 'Ivan',     'Ivanov',    300, 'Research Director',    'A', 95500,    '2009-05-04', '1972-09-15', '09:30:00'),
    (302, 'Jun',      'Jiang',     300, 'Engineer',             'A', 68750,    '2017-08-28', '1989-05-21', '10:00:00'),
    (303, '芳',       '王',        300, 'Engineer',             'A', 67200,    '2022-02-14', '1995-10-03', '09:45:00'),
    (304, 'Kim',      'Kowalski',  300, 'Technician',           'L', 44000,    '2014-11-03', '1983-04-12', '07:00:00'),
    (401, 'Lea',      'Lambert',   400, 'Shipping Supervisor',  'A', 51000,    '2011-07-18', '1980-02-17', '06:30:00'),
    (402, 'Max',      'Müller',    400, 'Clerk',                'A', 36500,    '2023-01-09', '1999-06-06', '06:00:00'),
    (403, 'Nia',      'Nakamura',  400, 'Clerk',                'T', 35750,    '2013-05-27', '1986-09-29', '06:00:00');

INSERT INTO customer VALUES
    (1, 'Northwind Traders',   'Oslo',      'N'),
    (2, 'Polar Supplies',      'Tromsø',    'N'),
    (3, 'Eastern Star Ltd.',   'Shanghai',  'E'),
    (4, 'Sunrise & Co.',       'Osaka',     'E'),
    (5, 'Southern Cross Inc.', 'Sydney',    'S'),
    (6, 'Cape Goods',          'Cape Town', 'S'),
    (7, 'Westwind GmbH',       'Köln',      'W'),
    (8, 'Pacific "Blue" LLC',  'Seattle',   'W');

INSERT INTO product VALUES
    (1, 'Tee Shirt',     9.5),
    (2, 'Baseball Cap', 12.25),
    (3, 'Sweatshirt',   24),
    (4, 'Rain Jacket',  59.9),
    (5, 'Socks (pair)',  3.75);

-- 96 sales, one a week from January 2023 to October 2024, spread over the sales
-- representatives, customers and products so that every region has sales in every quarter.
INSERT INTO sale (sale_id, sale_date, emp_id, cust_id, prod_id, quantity, amount)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 96)
SELECT i,
       date('2023-01-04', '+' || ((i - 1) * 7) || ' days'),
       CASE i % 4 WHEN 0 THEN 101 WHEN 1 THEN 102 WHEN 2 THEN 103 ELSE 104 END,
       1 + (i * 3) % 8,
       1 + (i * 7) % 5,
       1 + (i * 13) % 20,
       round((1 + (i * 13) % 20) * (SELECT unit_price FROM product WHERE prod_id = 1 + (i * 7) % 5), 2)
FROM n;

COMMIT;
