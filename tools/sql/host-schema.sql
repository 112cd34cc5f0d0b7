-- Schema of the host system's database as far as this program and its tests need it: the
-- three tables, their keys and references, and the indexes a working host keeps.
-- Run after CREATE DATABASE; shared by tools/make-sample-db and the test fixtures.

create table REMITTANCE (
    ID integer not null,
    REMITTANCEDATE date not null,
    AMOUNT numeric(15, 2) not null,
    RECIPIENT varchar(80),
    constraint PK_REMITTANCE primary key (ID)
);

create table RPO (
    ID integer not null,
    DOCDATE timestamp not null,
    BARCODE varchar(14) not null,
    MASS integer,
    PARENT_ID integer,
    REMITTANCE_ID integer,
    constraint PK_RPO primary key (ID),
    constraint FK_RPO_PARENT foreign key (PARENT_ID) references RPO (ID),
    constraint FK_RPO_REMITTANCE foreign key (REMITTANCE_ID) references REMITTANCE (ID)
);

create table RPOPAYSUM_VALUES (
    ID integer not null,
    RPOID integer not null,
    PAYSUMTYPE smallint not null,
    PAYSUM numeric(15, 2) not null,
    constraint PK_RPOPAYSUM_VALUES primary key (ID),
    constraint FK_RPOPAYSUM_VALUES_RPO foreign key (RPOID) references RPO (ID)
);

-- Day lists and period reports of the host select by these dates.
create index IX_RPO_DOCDATE on RPO (DOCDATE);
create index IX_REMITTANCE_DATE on REMITTANCE (REMITTANCEDATE);

commit;
