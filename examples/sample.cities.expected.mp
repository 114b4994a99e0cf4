; Sample map for tarvik: a small town with codes inside and outside
; every remapped range. Converted, with or without -c, it compiles with
; mkgmap, so the codes that stay are ones mkgmap accepts: 0xEF3F is the
; highest point code below the moved range whose subtype (at most 0x3F)
; it takes, and the city code above 0x0c00 has subtype 0.
[IMG ID]
ID=12345678
Name=Tarvik sample town
TypeSet=GARMIN
CodePage=1252
Elevation=M
Levels=2
Level0=24
Level1=20
[END-IMG ID]

[POI]
Type=0x6800
Label=Old mill
Data0=(52.10010,21.00120)
[END]

[POI]
Type=0x6E00
Label=Bus station
Data0=(52.10200,21.00300)
[END]

[POI]
Type=0x6923
Label=Lower-case code above the range
Data0=(52.10220,21.00310)
[END]

[POI]
Type=0xEF3F
Label=Below the point range
Data0=(52.10250,21.00350)
[END]

[POI]
Type=0x0b00
City=Y
Label=Harbourside
Data0=(52.10300,21.00400)
[END]

[POI]
Type=0x0c00
City=Y
Label=Tarvik
Data0=(52.10400,21.00500)
[END]

[POI]
Type=0x0d00
Label=Above the city threshold
Data0=(52.10500,21.00600)
[END]

[POI]
Type=0x2f00
Label=Fuel
Data0=(52.10600,21.00700)
[END]

[POLYLINE]
Type=0x3c
Label=Below the line range
Data0=(52.10000,21.00000),(52.10100,21.00100)
[END]

[POLYLINE]
Type=0x2D
Label=Low edge of the line range
Data0=(52.10000,21.00000),(52.10100,21.00100),(52.10200,21.00150)
[END]

[POLYLINE]
Type=0x39
Label=High edge of the line range
Data0=(52.10000,21.00000),(52.10300,21.00200)
[END]

[POLYLINE]
Type=0x3A
Label=Above the announced line range
Data0=(52.11000,21.01000),(52.11100,21.01100)
[END]

[POLYLINE]
Type=0x01
Label=Main road
Data0=(52.10000,21.00000),(52.12000,21.02000)
[END]

[POLYGON]
Type=0x7f
Label=Below the area ranges
Data0=(52.1,21.0),(52.2,21.0),(52.2,21.1)
[END]

[POLYGON]
Type=0x54
Label=Low edge of the first area range
Data0=(52.1,21.0),(52.2,21.0),(52.2,21.1)
[END]

[POLYGON]
Type=0x67
Label=High edge of the first area range
Data0=(52.1,21.0),(52.2,21.0),(52.2,21.1)
[END]

[POLYGON]
Type=0x21
Label=Low edge of the second area range
Data0=(52.1,21.0),(52.2,21.0),(52.2,21.1)
[END]

[POLYGON]
Type=0x25
Label=High edge of the second area range
Data0=(52.1,21.0),(52.2,21.0),(52.2,21.1)
[END]

[POLYGON]
Type=0x26
Label=Above the announced area ranges
Data0=(52.1,21.0),(52.2,21.0),(52.2,21.1)
[END]
