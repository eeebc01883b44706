#pragma once
// The module's two statements as it sends them to PostgreSQL, for the
// benchmarks' bare libpq clients that do the same work beside it.

namespace zelbench {

inline constexpr const char* kSqlCartao =
    "SELECT DSCOMANDAZEL\n"
    "  FROM COMANDAZEL\n"
    " WHERE CDCARTAOMIFARE = $1";

inline constexpr const char* kSqlLista =
    "SELECT CV.DSCOMANDA, CO.*\n"
    "  FROM COMANDAVEN CV,\n"
    "    VENDAREST VE LEFT JOIN CONSUMIDOR CO\n"
    "         ON (VE.CDCONSUMIDOR = CO.CDCONSUMIDOR)\n"
    " WHERE (CV.CDFILIAL = $1      )\n"
    "   AND (CV.DSCOMANDA NOT LIKE ('RES_%'))\n"
    "   AND (CV.DSCOMANDA NOT LIKE ('PKR_%'))\n"
    "   AND (CV.DSCOMANDA NOT LIKE ('DLV_%'))\n"
    "   AND (CV.NRVENDAREST = VE.NRVENDAREST)\n"
    "\n"
    " ";

} // namespace zelbench
