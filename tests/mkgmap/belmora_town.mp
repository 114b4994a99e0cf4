; Belmora-coded test map: every object has a code that Tarvik moves.
; Lines 0x40-0x49 and areas 0x80-0x98 lie outside what a compiler for
; Quenlyn codes accepts, so only the converted map compiles.
[IMG ID]
ID=20240001
Name=Belmora test town
TypeSet=Belmora
CodePage=1252
Levels=2
Level0=24
Level1=20
[END-IMG ID]

[POI]
Type=0xF000
Label=Watermill
Data0=(52.10100,21.20100)
[END]

[POI]
Type=0xF10A
Label=Quarry
EndLevel=1
Data0=(52.10250,21.20230)
[END]

[POI]
Type=0xF23F
Label=Ferry landing
Data0=(52.10400,21.20360)
[END]

[POI]
Type=0xF400
Label=Lookout
EndLevel=1
Data0=(52.10550,21.20490)
[END]

[POI]
Type=0xF600
Label=Depot
Data0=(52.10700,21.20620)
[END]

[POLYLINE]
Type=0x40
Label=Ridge path
EndLevel=1
Data0=(52.10000,21.20000),(52.10060,21.20900),(52.10020,21.21800)
[END]

[POLYLINE]
Type=0x41
Data0=(52.10200,21.20000),(52.10260,21.20900),(52.10220,21.21800)
[END]

[POLYLINE]
Type=0x42
Data0=(52.10400,21.20000),(52.10460,21.20900),(52.10420,21.21800)
[END]

[POLYLINE]
Type=0x43
EndLevel=1
Data0=(52.10600,21.20000),(52.10660,21.20900),(52.10620,21.21800)
[END]

[POLYLINE]
Type=0x44
Label=Old dyke
Data0=(52.10800,21.20000),(52.10860,21.20900),(52.10820,21.21800)
[END]

[POLYLINE]
Type=0x45
Data0=(52.11000,21.20000),(52.11060,21.20900),(52.11020,21.21800)
[END]

[POLYLINE]
Type=0x46
EndLevel=1
Data0=(52.11200,21.20000),(52.11260,21.20900),(52.11220,21.21800)
[END]

[POLYLINE]
Type=0x47
Data0=(52.11400,21.20000),(52.11460,21.20900),(52.11420,21.21800)
[END]

[POLYLINE]
Type=0x48
Data0=(52.11600,21.20000),(52.11660,21.20900),(52.11620,21.21800)
[END]

[POLYLINE]
Type=0x49
Label=Ski lift
EndLevel=1
Data0=(52.11800,21.20000),(52.11860,21.20900),(52.11820,21.21800)
[END]

[POLYGON]
Type=0x80
Label=Reed bed
Data0=(52.12000,21.22000),(52.12250,21.22000),(52.12250,21.22400),(52.12000,21.22400)
[END]

[POLYGON]
Type=0x86
EndLevel=1
Data0=(52.12300,21.22000),(52.12550,21.22000),(52.12550,21.22400),(52.12300,21.22400)
[END]

[POLYGON]
Type=0x8C
Label=Orchard
Data0=(52.12600,21.22000),(52.12850,21.22000),(52.12850,21.22400),(52.12600,21.22400)
[END]

[POLYGON]
Type=0x93
Label=Moor
EndLevel=1
Data0=(52.12900,21.22000),(52.13150,21.22000),(52.13150,21.22400),(52.12900,21.22400)
[END]

[POLYGON]
Type=0x94
Label=Salt marsh
Data0=(52.13200,21.22000),(52.13450,21.22000),(52.13450,21.22400),(52.13200,21.22400)
[END]

[POLYGON]
Type=0x96
EndLevel=1
Data0=(52.13500,21.22000),(52.13750,21.22000),(52.13750,21.22400),(52.13500,21.22400)
[END]

[POLYGON]
Type=0x98
Label=Dunes
Data0=(52.13800,21.22000),(52.14050,21.22000),(52.14050,21.22400),(52.13800,21.22400)
[END]
