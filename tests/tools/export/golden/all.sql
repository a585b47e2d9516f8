\set ON_ERROR_STOP on
SET client_encoding = 'UTF8';
BEGIN;
CREATE TABLE "CUST" (
  "record_number" integer CONSTRAINT "CUST_pkey" PRIMARY KEY,
  "CUSTNO" text,
  "NOTE" text,
  "N1" smallint,
  "N2" integer,
  "D3" smallint,
  "M4" integer,
  "B6" bytea,
  "N7" smallint,
  "B8" bytea,
  "H" bytea,
  "Q,""x""" text,
  "link1_a1" integer,
  "link1_a2" integer,
  "link1_a3" integer
);
COMMENT ON TABLE "CUST" IS E'record type 1: Customers'' file';
COMMENT ON COLUMN "CUST"."link1_a1" IS E'link 1 with ORDER';
COMMENT ON COLUMN "CUST"."link1_a2" IS E'link 1 with ORDER';
COMMENT ON COLUMN "CUST"."link1_a3" IS E'link 1 with ORDER';
CREATE TABLE "ORDER" (
  "record_number" integer CONSTRAINT "ORDER_pkey" PRIMARY KEY,
  "QTY" smallint,
  "link1_b1" integer,
  "link1_b2" integer,
  "link1_b3" integer
);
COMMENT ON TABLE "ORDER" IS E'record type 2: Orders';
COMMENT ON COLUMN "ORDER"."link1_b1" IS E'link 1 with CUST';
COMMENT ON COLUMN "ORDER"."link1_b2" IS E'link 1 with CUST';
COMMENT ON COLUMN "ORDER"."link1_b3" IS E'link 1 with CUST';
CREATE TABLE "EMPTY" (
  "record_number" integer CONSTRAINT "EMPTY_pkey" PRIMARY KEY
);
COMMENT ON TABLE "EMPTY" IS E'record type 3';
COPY "CUST" ("record_number", "CUSTNO", "NOTE", "N1", "N2", "D3", "M4", "B6", "N7", "B8", "H", "Q,""x""", "link1_a1", "link1_a2", "link1_a3") FROM stdin;
1	C1	tab\there\\back	-7	-70000	5	2147483647	\\x0102000000000000	-1	\\xff00000000000000	\\xabcdef	a,b	2	\N	\N
2	C2	say "hi",\r\nbye	-32768	-2147483648	\N	0	\\x0000000000000000	0	\\x0000000000000000	\\x000000		1	\N	\N
3	C3	café ßΘ 	0	0	0	0	\\x0000000000000000	0	\\x0000000000000000	\\x000000		\N	\N	\N
5	C5		0	0	0	0	\\x0000000000000000	0	\\x0000000000000000	\\x000000		\N	\N	\N
\.
COPY "ORDER" ("record_number", "QTY", "link1_b1", "link1_b2", "link1_b3") FROM stdin;
1	3	5	\N	\N
2	-1	\N	\N	\N
\.
COPY "EMPTY" ("record_number") FROM stdin;
\.
CREATE INDEX "CUST_key" ON "CUST" ("CUSTNO");
ALTER TABLE "CUST" ADD FOREIGN KEY ("link1_a1") REFERENCES "ORDER" ("record_number");
ALTER TABLE "CUST" ADD FOREIGN KEY ("link1_a2") REFERENCES "ORDER" ("record_number");
ALTER TABLE "CUST" ADD FOREIGN KEY ("link1_a3") REFERENCES "ORDER" ("record_number");
ALTER TABLE "ORDER" ADD FOREIGN KEY ("link1_b1") REFERENCES "CUST" ("record_number");
ALTER TABLE "ORDER" ADD FOREIGN KEY ("link1_b2") REFERENCES "CUST" ("record_number");
ALTER TABLE "ORDER" ADD FOREIGN KEY ("link1_b3") REFERENCES "CUST" ("record_number");
COMMIT;
