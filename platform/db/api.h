// Export marker of the database layer (libtavikdb.so).
#pragma once
#define DB_API __attribute__((visibility("default")))
