#!/bin/sh
# The shared object defines exactly WEP and the VLMDEF_<ordinal> exports, and all of them.
library="$1"
expected="WEP VLMDEF_2 VLMDEF_3 VLMDEF_4 VLMDEF_5 VLMDEF_6 VLMDEF_7 VLMDEF_8 VLMDEF_9 VLMDEF_10
VLMDEF_11 VLMDEF_12 VLMDEF_13 VLMDEF_14 VLMDEF_15 VLMDEF_16 VLMDEF_17 VLMDEF_18 VLMDEF_19
VLMDEF_20 VLMDEF_21 VLMDEF_27 VLMDEF_28 VLMDEF_29 VLMDEF_1000 VLMDEF_1001 VLMDEF_1003
VLMDEF_2000 VLMDEF_2001 VLMDEF_2002 VLMDEF_2003 VLMDEF_2004 VLMDEF_2005 VLMDEF_2006 VLMDEF_2007
VLMDEF_2008"
defined=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TtWwDdBbRrVviu]$/ { print $3 }' | sed 's/@.*//' | sort)
want=$(echo $expected | tr ' ' '\n' | sort)
if [ "$defined" != "$want" ]; then
    echo "expected exactly these exports:"; echo "$want" | tr '\n' ' '; echo
    echo "got:"; echo "$defined" | tr '\n' ' '; echo
    exit 1
fi
