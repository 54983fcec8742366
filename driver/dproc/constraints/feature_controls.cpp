// The static feature control table, in its lookup order, and the option
// lists of the features.
#include "feature_controls.h"

#include <cstdint>
#include <cstring>

#include <win/wingdi.h>

#include "device_model.h"
#include "option_tables.h"

// {hosting dialogs}, control, kind, feature keyword, item keyword, stop icon,
// {related controls}, device-library list flag.
const FeatureControlEntry g_FeatureControlTable[CST_CONTROL_ENTRIES + 1] = {
    {{100}, 1138, 1, "JobRetention", "", 1140, {1136}, 0},
    {{100}, 1285, 6, "UserSetting", "", 0, {}, 0},
    {{100}, 1020, 3, "Orientation", "Portrait", 0, {1063}, 0},
    {{100}, 1023, 3, "Orientation", "Landscape", 0, {1063}, 0},
    {{100}, 1000, 1, "PaperSize", "", 0, {1001}, 0},
    {{100}, 1040, 1, "OutPaperSize", "", 0, {1036}, 0},
    {{100}, 1227, 3, "Zoom", "ZoomAuto", 1115, {}, 0},
    {{100}, 1228, 3, "Zoom", "ZoomManual", 1115, {}, 0},
    {{100}, 1033, 4, "ZoomValue", "", 1115, {1206, 1067}, 0},
    {{100}, 1011, 4, "Copies", "", 0, {1012, 1064, 1126, 2260}, 0},
    {{100}, 1014, 5, "Collate", "", 1111, {}, 0},
    {{100}, 1018, 5, "JobOffset", "", 2242, {}, 0},
    // The tray is chosen on the Basics page and in the Paper Setting dialog.
    {{100, 130}, 1006, 1, "InTray", "", 1110, {1008}, 0},
    {{100}, 1898, 6, "PaperSettingAuto", "", 1108, {1005}, 0},
    {{100}, 1287, 6, "PaperSourceTraySetting", "", 1108, {1005}, 0},
    {{100, 130, 164}, 1003, 1, "MediaType", "", 1108, {1005}, 0},
    {{130, 164}, 1003, 1, "MediaType_Tray1", "", 0, {1005}, 0},
    {{130, 164}, 1003, 1, "MediaType_Tray2", "", 0, {1005}, 0},
    {{130, 164}, 1003, 1, "MediaType_Tray3", "", 0, {1005}, 0},
    {{130, 164}, 1003, 1, "MediaType_Tray4", "", 0, {1005}, 0},
    {{130, 164}, 1003, 1, "MediaType_LCT", "", 0, {1005}, 0},
    {{130, 164}, 1003, 1, "MediaType_Manual", "", 0, {1005}, 0},
    {{100}, 1193, 5, "PaperOption1", "", 1195, {}, 0},
    {{100}, 1194, 5, "PaperOption2", "", 1196, {}, 0},
    {{100}, 2170, 6, "AuthenticationSetting", "", 2504, {}, 0},
    {{151}, 1336, 4, "UserPaper_Width", "", 0, {1338, 1379, 1273}, 0},
    {{151}, 1337, 4, "UserPaper_Length", "", 0, {1339, 1380, 1411}, 0},
    {{151}, 1336, 4, "OutUserPaper_Width", "", 0, {1338, 1379, 1273}, 0},
    {{151}, 1337, 4, "OutUserPaper_Length", "", 0, {1339, 1380, 1411}, 0},
    {{151}, 1240, 3, "UserPaper_Unit", "UserPaper_MM", 0, {}, 0},
    {{151}, 1241, 3, "UserPaper_Unit", "UserPaper_Inch", 0, {}, 0},
    {{130, 164}, 1086, 1, "MediaWeight", "", 0, {1084}, 0},
    {{130, 164}, 1091, 1, "MediaColor", "", 0, {1089}, 0},
    {{130, 164}, 1094, 1, "MediaPrePunched", "", 0, {1097}, 0},
    {{130}, 1899, 6, "DevStatusCopy", "", 0, {}, 0},
    {{131}, 1414, 3, "JobName", "JobNameAuto", 0, {1413}, 0},
    {{131}, 1416, 3, "JobName", "JobNameCustom", 0, {1417, 1413}, 0},
    {{131}, 2027, 4, "SecPassword", "", 1615, {1422, 1420, 1418}, 0},
    {{131}, 1418, 5, "HidePassword", "", 0, {}, 0},
    {{2171}, 2174, 6, "AuthenticationSVSetting", "", 0, {}, 0},
    {{2171}, 2177, 6, "Verify", "", 0, {}, 0},
    {{2178}, 2180, 1, "ServerSetting", "", 0, {2179}, 0},
    {{2178}, 2182, 4, "TreeDomainName", "", 0, {2181}, 0},
    {{2178}, 2184, 4, "ExpenseCode", "", 0, {2183}, 0},
    {{2178}, 2186, 4, "ExpenseCodePassword", "", 0, {2185}, 0},
    {{101}, 1779, 5, "Nup", "", 1112, {1025}, 0},
    {{101, 116}, 1025, 1, "Nup_op", "", 1112, {1022}, 0},
    {{101}, 1124, 6, "SetNupStyle", "", 1125, {}, 0},
    {{101}, 1296, 5, "Combination", "", 2210, {1031}, 0},
    {{101}, 1031, 1, "Combination_op", "", 0, {}, 0},
    {{101}, 1289, 5, "Rotate180", "", 0, {}, 0},
    {{101}, 1290, 5, "SaveBlankPaper", "", 2279, {}, 0},
    {{101}, 1294, 5, "Chapter", "", 2211, {1147, 1035}, 0},
    {{101}, 1286, 1, "DoubleSides", "", 1113, {1065}, 0},
    {{101}, 1230, 5, "AdhesiveBind", "", 2209, {}, 0},
    {{101}, 1128, 6, "DriverBooklet", "", 0, {}, 0},
    {{101}, 1046, 1, "BindingEdge", "", 2224, {1049}, 0},
    {{101}, 1288, 5, "BindingShift", "", 0, {1052}, 0},
    {{101}, 1052, 6, "SetBindingShift", "", 2223, {}, 0},
    {{101}, 1291, 5, "ImageShift", "", 2212, {1212}, 0},
    {{101}, 1212, 6, "SetImageShift", "", 0, {}, 0},
    {{101}, 1204, 6, "PrintPositionSetting", "", 0, {}, 0},
    {{116}, 1405, 1, "NupStyle", "", 0, {1404}, 0},
    {{116}, 1837, 5, "BorderLine", "", 1407, {1578}, 0},
    {{116}, 1578, 1, "BorderLine_op", "", 1407, {}, 0},
    {{116}, 1580, 5, "PosterMarginLine", "", 0, {}, 0},
    {{134}, 1590, 1, "BookletBinding", "", 1608, {1586}, 0},
    {{116}, 1406, 5, "BookletBorder", "", 0, {}, 0},
    {{117}, 1242, 3, "BindShift_Mode", "BindShift_Parallel", 0, {1410}, 0},
    {{117}, 1243, 3, "BindShift_Mode", "BindShift_Auto", 0, {1410}, 0},
    {{117}, 1362, 4, "BindShift_Front", "", 0, {1364, 1343, 1347}, 0},
    {{117}, 1365, 4, "BindShift_Back", "", 1399, {1367, 1345, 1348}, 0},
    {{117}, 1423, 5, "BindShift_Same", "", 0, {}, 0},
    {{117}, 1240, 3, "BindShift_Unit", "BindShift_MM", 0, {}, 0},
    {{117}, 1241, 3, "BindShift_Unit", "BindShift_Inch", 0, {}, 0},
    {{135}, 1258, 4, "ImgShiftPrn_FrontH", "", 0, {1259, 1257, 1260}, 0},
    {{135}, 1269, 4, "ImgShiftPrn_FrontV", "", 0, {1256, 1261, 1270}, 0},
    {{135}, 1265, 4, "ImgShiftPrn_BackH", "", 1425, {1266, 1264, 1267}, 0},
    {{135}, 1363, 4, "ImgShiftPrn_BackV", "", 1425, {1649, 1268, 1386}, 0},
    {{135}, 1240, 3, "ImgShiftPrn_Unit", "ImgShiftPrn_MM", 0, {}, 0},
    {{135}, 1241, 3, "ImgShiftPrn_Unit", "ImgShiftPrn_Inch", 0, {}, 0},
    {{163}, 1892, 3, "PrintPosition", "PrnPos_TopEdge", 1891, {}, 0},
    {{163}, 1893, 3, "PrintPosition", "PrnPos_Center", 1891, {}, 0},
    {{163}, 1894, 3, "PrintPosition", "PrnPos_BackEdge", 1891, {}, 0},
    {{110}, 1026, 5, "Staple", "", 2197, {1047}, 0},
    {{110}, 1047, 1, "Staple_op", "", 0, {}, 0},
    {{110}, 1029, 5, "HolePunch", "", 2198, {1050}, 0},
    {{110}, 1050, 1, "HolePunch_op", "", 0, {}, 0},
    {{110}, 1780, 5, "CenterStaple", "", 2200, {}, 0},
    {{110}, 1781, 5, "CenterErase", "", 2201, {}, 0},
    {{110}, 1179, 1, "OutputTray", "", 2204, {1177}, 0},
    {{110}, 1144, 1, "OutputOrder", "", 2205, {1142}, 0},
    {{110}, 1037, 5, "Folding", "", 2199, {1053}, 0},
    {{110}, 1053, 1, "Folding_op", "", 0, {}, 0},
    {{110}, 1044, 5, "Trim", "", 0, {2202}, 0},
    {{110}, 1182, 5, "DivideOutput", "", 2203, {1184, 1185, 1021, 1186}, 0},
    {{110}, 1184, 4, "DivideFinish", "", 0, {1185, 1021, 1186}, 0},
    {{110}, 1183, 5, "PileMode", "", 2207, {}, 0},
    {{110}, 1055, 5, "Tandem", "", 0, {2208}, 0},
    {{110}, 2304, 5, "PerfectBinding", "", 2303, {2305}, 0},
    {{110}, 2305, 6, "SetPerfectBinding", "", 0, {}, 0},
    {{110}, 2306, 5, "TABImageShift", "", 0, {2307}, 0},
    {{110}, 2307, 6, "SetTABImageShift", "", 0, {}, 0},
    {{110}, 2118, 1, "PaperArrangement", "", 2206, {2117}, 0},
    {{112}, 1148, 5, "FrontCover", "", 1217, {1305}, 0},
    {{112}, 1305, 1, "FrontCover_op", "", 1217, {}, 0},
    {{112}, 1311, 1, "FCoverTray", "", 1151, {1308}, 0},
    {{112}, 1150, 5, "BackCover", "", 1152, {1314}, 0},
    {{112}, 1314, 1, "BackCover_op", "", 1152, {}, 0},
    {{112}, 1316, 1, "BCoverTray", "", 1153, {1315}, 0},
    {{112}, 1214, 5, "OHP_Interleave", "", 1154, {1320}, 0},
    {{112}, 1320, 1, "OHP_Interleave_op", "", 1154, {}, 0},
    {{112}, 1322, 1, "OHPIntTray", "", 1155, {1321}, 0},
    {{112}, 1149, 5, "SeparatePage", "", 1158, {1317}, 0},
    {{112}, 1317, 1, "SeparatePage_op", "", 1158, {}, 0},
    {{112}, 1327, 1, "SeparatePageTray", "", 1160, {1156}, 0},
    {{104, 190}, 1208, 5, "Watermark", "", 0, {1280}, 0},
    {{104, 190}, 1280, 2, "Watermark_op", "", 0, {}, 0},
    {{104, 190}, 1255, 6, "WM_AddEdit", "", 0, {}, 0},
    {{111}, 1056, 5, "WM_Transparent", "", 0, {}, 0},
    {{111}, 1054, 5, "WM_FirstPage", "", 0, {}, 0},
    {{111}, 1234, 5, "WM_Repeat", "", 0, {}, 0},
    {{104}, 1202, 5, "HeaderFooter", "", 2194, {1162, 2116}, 0},
    {{104}, 1162, 6, "HeaderFooterDetail", "", 0, {}, 0},
    {{104}, 2338, 5, "Numbering", "", 2340, {2339}, 0},
    {{104}, 2339, 6, "NumberingDetail", "", 0, {}, 0},
    {{104}, 1164, 5, "CopyProtect", "", 2191, {}, 0},
    {{104}, 1166, 6, "CopyProtectDetail", "", 0, {}, 0},
    {{104, 190}, 1205, 5, "Overlay", "", 1219, {1326}, 0},
    {{104, 190}, 1326, 2, "Overlay_op", "", 1219, {}, 0},
    {{104, 190}, 1276, 5, "Ovl_Create", "", 2533, {}, 0},
    {{104, 190}, 1277, 6, "Ovl_Browse", "", 0, {}, 0},
    {{104, 190}, 1279, 6, "Ovl_Info", "", 0, {}, 0},
    {{104, 190}, 1278, 6, "Ovl_Del", "", 0, {}, 0},
    {{104, 190}, 1272, 1, "Ovl_Pages", "", 0, {1271}, 0},
    {{104, 190}, 1275, 1, "Ovl_Placement", "", 0, {1274}, 0},
    {{111}, 1677, 4, "WM_Name", "", 0, {1682}, 0},
    {{111}, 1678, 4, "WM_String", "", 0, {1683}, 0},
    {{111}, 1602, 6, "WM_Add", "", 0, {}, 0},
    {{111}, 1684, 6, "WM_Delete", "", 0, {}, 0},
    {{111}, 1350, 1, "WM_Font", "", 0, {1685}, 0},
    {{111}, 1352, 1, "WM_Style", "", 0, {1686}, 0},
    {{111}, 1351, 1, "WM_Color", "", 0, {1687}, 0},
    {{111}, 1689, 4, "WM_Size", "", 0, {1349, 1688, 1690}, 0},
    {{111}, 1692, 1, "WM_Box", "", 0, {1691}, 0},
    {{111}, 1443, 4, "WM_Pos_X", "", 0, {1444, 1442, 1445}, 0},
    {{111}, 1447, 4, "WM_Pos_Y", "", 0, {1448, 1446, 1449}, 0},
    {{111}, 1342, 6, "WM_Pos_Center", "", 0, {}, 0},
    {{111}, 1344, 4, "WM_Angle", "", 0, {1346, 1383, 1384}, 0},
    {{111}, 1581, 5, "WM_Sharing", "", 0, {}, 0},
    {{}, 1579, 5, "HF_Numbering", "", 0, {}, 0},
    {{}, 1706, 1, "HF_Type", "", 0, {1705}, 0},
    {{}, 1708, 1, "HF_PagetoPrint", "", 0, {1710}, 0},
    {{}, 1714, 4, "HF_StartNumber", "", 0, {1715, 1712, 1716}, 0},
    {{}, 1039, 1, "HF_Color", "", 0, {1717}, 0},
    {{185}, 2247, 5, "HFE_PrintHeader", "", 2283, {}, 0},
    {{185}, 2248, 5, "HFE_PrintFooter", "", 2284, {}, 0},
    {{185}, 2255, 1, "HFE_TextColor", "", 2285, {2254}, 0},
    {{144}, 1720, 5, "CP_StampText", "", 0, {}, 0},
    {{144}, 1721, 3, "CP_StampType", "CP_FixedStamp", 0, {1727}, 0},
    {{144}, 1722, 3, "CP_StampType", "CP_RecordStamp", 0, {1709}, 0},
    {{144}, 1727, 1, "CP_FixedStamp_op", "", 0, {}, 0},
    {{144}, 1709, 1, "CP_RegistStamp_op", "", 0, {}, 0},
    {{144}, 1723, 5, "CP_DateTime", "", 0, {}, 0},
    {{144}, 1726, 5, "CP_SerialNumber", "", 0, {}, 0},
    {{144}, 1728, 1, "CP_Color", "", 0, {1729}, 0},
    {{144}, 1731, 1, "CP_Pattern", "", 0, {1730}, 0},
    {{144}, 1736, 1, "CP_PatternSize", "", 0, {1735}, 0},
    {{144}, 1738, 1, "CP_PatternOverWrite", "", 0, {1737}, 0},
    {{144}, 1745, 1, "CP_Angle", "", 0, {1743}, 0},
    {{127}, 1564, 6, "OvlForm_Add", "", 0, {}, 0},
    {{127}, 1565, 6, "OvlForm_AddAll", "", 0, {}, 0},
    {{127}, 1566, 6, "OvlForm_Remove", "", 0, {}, 0},
    {{127}, 1569, 6, "OvlForm_New", "", 0, {}, 0},
    {{127}, 1572, 4, "OvlForm_FileName", "", 0, {1571}, 0},
    {{127}, 1574, 4, "OvlForm_FormName", "", 0, {1573}, 0},
    {{127}, 1619, 1, "OvlForm_Location", "", 1643, {1617}, 0},
    {{105}, 1833, 1, "SelectColor", "", 2280, {1832}, 0},
    {{105}, 1835, 1, "TwoColors", "", 0, {1834}, 0},
    {{105}, 1060, 3, "SelectColor_RB", "FullColor", 0, {1292}, 0},
    {{105}, 1061, 3, "SelectColor_RB", "Grayscale", 0, {1292}, 0},
    {{105}, 1295, 6, "ColorAdjustment", "", 0, {}, 0},
    {{105}, 1028, 2, "ColorSetting", "", 1117, {1019}, 0},
    {{105}, 1007, 6, "Color_Detail", "", 1119, {}, 0},
    {{105}, 1013, 1, "Resolution", "", 1297, {1165}, 0},
    {{105}, 1307, 1, "Pattern", "", 0, {1304}, 0},
    {{105}, 1300, 1, "ImageCompression", "", 0, {1299}, 0},
    {{105}, 1298, 5, "GlossyMode", "", 2213, {}, 0},
    {{105}, 2347, 5, "EdgeType", "", 2346, {2348}, 0},
    {{105}, 2348, 1, "EdgeType_op", "", 0, {}, 0},
    {{105}, 1009, 5, "TonerSave", "", 1167, {}, 0},
    {{105}, 2256, 5, "Point4Character", "", 2257, {}, 0},
    {{105}, 2258, 5, "DiminBarcode", "", 2259, {}, 0},
    {{105}, 1310, 5, "ColorSeparation", "", 1168, {}, 0},
    {{105}, 1301, 6, "FontSetting", "", 0, {}, 0},
    {{146, 147}, 1453, 4, "ColAdj_Brightness", "", 2231, {1454, 1455, 1452, 1733, 1456, 1457}, 0},
    {{146, 147}, 1459, 4, "ColAdj_Contrast", "", 2232, {1460, 1461, 1458, 1734, 1462, 1463}, 0},
    {{146, 147}, 1478, 4, "ColAdj_Saturation", "", 2233, {1479, 1480, 1470, 1472, 1474, 1476}, 0},
    {{146}, 1740, 3, "ColAdj_Object", "ColAdj_AllObject", 0, {}, 0},
    {{146}, 1741, 3, "ColAdj_Object", "ColAdj_EachObject", 0, {1739}, 0},
    {{146}, 1739, 2, "ColAdj_EachObject_op", "", 0, {}, 0},
    {{146, 147}, 1744, 1, "ColAdj_ColorMatchType", "", 2281, {1742}, 0},
    {{148}, 1756, 4, "ColAdj_Cyan", "", 2226, {1757, 1758, 1754, 1755, 1774, 1775}, 0},
    {{148}, 1761, 4, "ColAdj_Magenta", "", 2226, {1762, 1763, 1759, 1760, 1764, 1765}, 0},
    {{148}, 1771, 4, "ColAdj_Yellow", "", 2226, {1772, 1773, 1766, 1767, 1768, 1770}, 0},
    {{148}, 1487, 4, "ColAdj_Black", "", 2226, {1488, 1489, 1481, 1483, 1484, 1485}, 0},
    {{146, 149}, 1777, 1, "ColAdj_PureBlack", "", 2282, {1776}, 0},
    {{146, 149}, 1748, 1, "ColAdj_Screen", "", 0, {1746}, 0},
    {{146, 149}, 1752, 1, "ColAdj_Smoothing", "", 2221, {1750}, 0},
    {{146, 162}, 1886, 1, "ColAdj_MatchBalance", "", 0, {1882}, 0},
    {{146, 162}, 1888, 1, "ColAdj_ScreenSmooth", "", 0, {1885}, 0},
    {{125}, 1634, 1, "RGBProf", "", 1636, {1632}, 0},
    {{122, 123, 124, 128}, 1504, 1, "Img_RGBProf", "", 1503, {1502}, 0},
    {{122, 123, 124, 125, 128}, 1354, 1, "Img_RGBColorMatch", "", 1402, {1468}, 0},
    {{122, 123, 128}, 1335, 1, "Img_RGBGray", "", 1403, {1469}, 0},
    {{128}, 1599, 1, "Img_Destination", "", 1601, {1597}, 0},
    {{122, 123, 124, 125, 128}, 1332, 1, "Img_Halftone", "", 1505, {1471}, 0},
    {{122, 123, 124, 128}, 1509, 1, "Text_RGBProf", "", 1508, {1507}, 0},
    {{122, 123, 124, 125, 128}, 1353, 1, "Text_RGBColorMatch", "", 1400, {1465}, 0},
    {{122, 123, 124, 125, 128}, 1334, 1, "Text_RGBGray", "", 1401, {1466}, 0},
    {{128}, 1592, 1, "Text_Destination", "", 1594, {1589}, 0},
    {{122, 123, 124, 125, 128}, 1330, 1, "Text_Halftone", "", 1510, {1467}, 0},
    {{122, 123, 124, 125}, 1477, 3, "Graphics", "Graph_MatchImage", 0, {1473}, 0},
    {{122, 123, 124, 125}, 1475, 3, "Graphics", "Graph_MatchText", 0, {1473}, 0},
    {{128}, 1513, 1, "Graph_RGBProf", "", 1512, {1511}, 0},
    {{128}, 1516, 1, "Graph_RGBColorMatch", "", 1515, {1514}, 0},
    {{128}, 1519, 1, "Graph_RGBGray", "", 1518, {1517}, 0},
    {{128}, 1584, 1, "Graph_Destination", "", 1587, {1582}, 0},
    {{128}, 1522, 1, "Graph_Halftone", "", 1521, {1520}, 0},
    {{2506, 2505}, 2509, 5, "Img_Edge", "", 2513, {}, 0},
    {{2506, 2505}, 2510, 5, "Text_Edge", "", 2514, {}, 0},
    {{2506, 2505}, 2511, 5, "Graph_Edge", "", 2515, {}, 0},
    {{129}, 1355, 3, "ICM_Method", "ICM_Host", 1464, {1381}, 0},
    {{129}, 1356, 3, "ICM_Method", "ICM_Printer", 1464, {1381}, 0},
    {{129}, 1357, 3, "ICM_Method", "ICM_PrinterCalib", 1464, {1381}, 0},
    {{129}, 1358, 3, "ICM_Intent", "ICM_Pictures", 0, {1382}, 0},
    {{129}, 1359, 3, "ICM_Intent", "ICM_Graphics", 0, {1382}, 0},
    {{129}, 1360, 3, "ICM_Intent", "ICM_Proof", 0, {1382}, 0},
    {{129}, 1361, 3, "ICM_Intent", "ICM_Match", 0, {1382}, 0},
    {{121}, 1491, 1, "FontDownload", "", 0, {1490}, 0},
    {{121}, 1492, 5, "FontSubstitute", "", 0, {}, 0},
    {{121}, 1499, 4, "TrueTypeFont", "", 0, {1498}, 0},
    {{121}, 1283, 1, "PrinterFont", "", 0, {1500}, 0},
    {{161}, 1866, 5, "UserAuthentication", "", 0, {1867}, 0},
    {{161}, 1867, 6, "UserAuthenticationSetting", "", 0, {}, 0},
    {{161}, 1229, 5, "AccountTrack", "", 0, {1220, 1868, 1875, 1869}, 0},
    {{161}, 1220, 6, "AccountTrackSetting", "", 0, {}, 0},
    {{161}, 1875, 4, "DepartmentPassword", "", 0, {1868, 1869}, 0},
    {{187}, 1218, 5, "EmailNotify", "", 2501, {1880}, 0},
    {{187}, 1880, 4, "EmailAddress", "", 0, {}, 0},
    {{158}, 1871, 3, "UserAuthentication_RB", "PublicUser", 0, {}, 0},
    {{158}, 1872, 3, "UserAuthentication_RB", "RecipientUser", 0, {1873, 1874, 1340, 2028}, 0},
    {{158}, 1874, 4, "RecipientUserName", "", 0, {1873}, 0},
    {{158}, 2028, 4, "RecipientPassword", "", 0, {1340}, 0},
    {{160}, 1870, 4, "DepartmentName", "", 0, {1876}, 0},
    {{160}, 2029, 4, "DepartmentPassword", "", 0, {1340}, 0},
    {{102}, 1081, 1, "OptionSetting", "", 2502, {1079}, 0},
    {{102}, 1062, 6, "RefreshOption", "", 1120, {}, 0},
    {{102}, 1858, 6, "AcquisitionSetting", "", 0, {}, 0},
    {{102}, 1841, 1, "Travimeld", "", 1122, {1840}, 0},
    {{102}, 1842, 6, "StartUp", "", 0, {}, 0},
    {{154}, 1851, 5, "AutoAcquisition", "", 0, {}, 0},
    {{187}, 2261, 5, "OverlayForPPT", "", 2262, {}, 0},
    {{187}, 2527, 5, "RectOutMode", "", 2528, {}, 0},
    {{154}, 1852, 3, "DestCustomize", "DestPrinterPort", 0, {}, 0},
    {{154}, 1855, 3, "DestCustomize", "DestPrinterName", 0, {1857}, 0},
    {{154}, 1857, 4, "DestPrinterName_op", "", 0, {}, 0},
    {{107}, 1106, 5, "DisplayConstMsg", "", 0, {}, 0},
    {{107}, 1238, 5, "UseServerForm", "", 0, {}, 0},
    {{107}, 1864, 5, "FirstSheetAll", "", 0, {}, 0},
    {{107}, 1863, 5, "HardSecurityMode", "", 0, {}, 0},
    {{115}, 1547, 2, "CustomPaperList", "", 0, {1546}, 0},
    {{115}, 1549, 6, "Paper_Add", "", 1548, {}, 0},
    {{115}, 1550, 6, "Paper_Del", "", 0, {}, 0},
    {{115}, 1553, 4, "Paper_Name", "", 0, {1552}, 0},
    {{115}, 1555, 4, "Paper_Width", "", 0, {1556, 1554, 1557}, 0},
    {{115}, 1559, 4, "Paper_Length", "", 0, {1560, 1558, 1561}, 0},
    {{115}, 1240, 3, "Paper_Unit", "Paper_MM", 0, {1409}, 0},
    {{115}, 1241, 3, "Paper_Unit", "Paper_Inch", 0, {1409}, 0},
    {{168}, 1904, 5, "EditEasy_Sharing", "", 1927, {}, 0},
    {{168}, 1911, 6, "EditEasy_Import", "", 1929, {}, 0},
    {{167}, 1904, 5, "SaveEasy_Sharing", "", 1995, {}, 0},
    {{2145}, 2147, 3, "CPE_CompositeMethod", "CPE_CopyProtect", 0, {}, 0},
    {{2145}, 2148, 3, "CPE_CompositeMethod", "CPE_Stamp", 0, {}, 0},
    {{2103, 2145}, 2105, 1, "CPE_SS_Color", "", 0, {2104, 2162}, 0},
    {{104}, 2113, 5, "DateTime", "", 2192, {2115}, 0},
    {{104}, 2114, 5, "PageNumber", "", 2193, {2115}, 0},
    {{2055}, 2064, 1, "DPE_DateTimeColor", "", 0, {2063}, 0},
    {{2055}, 2240, 4, "DPE_PageNumStartPage", "", 2236, {1376, 1604, 1390}, 0},
    {{2055}, 2241, 4, "DPE_PageNumStartNum", "", 0, {1378, 1606, 1392}, 0},
    {{2055}, 2237, 5, "DPE_DateTime", "", 2195, {}, 0},
    {{2055}, 2238, 1, "DPE_DateTimePagetoPrint", "", 0, {1041}, 0},
    {{2055}, 2239, 5, "DPE_PageNumber", "", 2196, {}, 0},
    {{2055}, 2080, 1, "DPE_PageNumColor", "", 0, {2079}, 0},
    {{2126}, 2135, 5, "CPE_DistributionNumber", "", 2230, {2136, 2137, 2138}, 0},
    {{189}, 2268, 1, "ColAdj_RGBProf", "", 2518, {2267}, 0},
    {{189}, 2270, 1, "ColAdj_DestinationProf", "", 2519, {2269}, 0},
    {{189}, 2273, 1, "ColAdj_SimulationProf", "", 2271, {2272}, 0},
    {{189}, 2274, 5, "ColAdj_MatchPaperColor", "", 2520, {}, 0},
    {{189}, 2276, 1, "ColAdj_Simu_CMYKGray", "", 2521, {2269}, 0},
    {{2308}, 2311, 1, "PBCoverMode", "", 0, {2310}, 0},
    {{2308}, 2313, 1, "PBCoverTray", "", 0, {2312}, 0},
    {{2308}, 2314, 5, "PBCoverDuplex", "", 0, {}, 0},
    {{2308}, 2315, 5, "PBCoverTriming", "", 0, {}, 0},
    {{2308}, 2319, 4, "PBSpinWidth", "", 2316, {2320, 2321}, 0},
    {{2322}, 2325, 4, "TABImageShiftValue", "", 0, {2326, 2327}, 0},
    {{107}, 2266, 5, "EMFSpool", "", 2503, {}, 0},
    {},
};

// ---- option lists

#define CST_ROW(key, value) {OPTION_VALUE_ROW_SIZE, key, value, 0, OPTION_ROW_ICON, {}}

// A list ends at the first row with an empty key, which is where Cst_ListRow stops. The explicit
// empty row is that terminator; any further rows of CST_CHECK_BOX_OPTIONS are zero as well.
const OptionValueRow g_CstCheckBoxOptions[CST_CHECK_BOX_OPTIONS] = {CST_ROW("Off", 0), CST_ROW("On", 1), {}};

// The layout lists. An n-up row carries the core driver's string id of its
// choice; the posters have none.
#define CST_NUP_ROW(key, value, id) {{OPTION_ROW146_SIZE, key, value, 0, OPTION_ROW_ICON, {}}, id}
// One initializer shared by both n-up arrays: eight choices and an empty terminator, nine rows in
// all. Each row records OPTION_ROW146_SIZE as its size, and Cst_ListRow steps by the first row's
// size when the list is walked as option rows. The values skip from 5 to 7.
#define CST_NUP_ROWS                                                                                      \
  CST_NUP_ROW("2up", 1, 64866), CST_NUP_ROW("4up", 2, 64867), CST_NUP_ROW("6up", 3, 64868),               \
      CST_NUP_ROW("9up", 4, 64869), CST_NUP_ROW("16up", 5, 64870), CST_NUP_ROW("2x2", 7, 0),              \
      CST_NUP_ROW("3x3", 8, 0), CST_NUP_ROW("4x4", 9, 0), {}
// Not const, so the array can be written at run time; it is the list that kNamedLists gives for
// Nup_op.
NupOptionRow g_Opt_Nup[9] = {CST_NUP_ROWS};
// A separate copy with the same starting rows, so writes to one array leave the other as built.
NupOptionRow g_Opt_Nup_Plugin[9] = {CST_NUP_ROWS};
// Values 1 to 3 are what the bound DoubleSides byte holds; lookups by key return row positions 0
// to 2 instead.
OptionValueRow g_Opt_DoubleSides[4] = {CST_ROW("Simplex", 1), CST_ROW("Duplex", 2), CST_ROW("Booklet", 3), {}};
// The portrait edges hold 0, 1, 6 and 7 and the landscape edges hold 2 to 5. Together the two
// lists give each value from 0 to 7 exactly once for the shared nBinding byte.
OptionValueRow g_Opt_BindingEdge_PRN_Portrait[5] = {CST_ROW("LongEdgeLeft", 0), CST_ROW("LongEdgeRight", 1),
                                                    CST_ROW("ShortEdgeTop", 6), CST_ROW("ShortEdgeBottom", 7), {}};
OptionValueRow g_Opt_BindingEdge_PRN_Landscape[5] = {CST_ROW("LongEdgeTop", 2), CST_ROW("LongEdgeBottom", 3),
                                                     CST_ROW("ShortEdgeLeft", 4), CST_ROW("ShortEdgeRight", 5), {}};
// The list form offers a third value, 2, which the radio-button list below does not.
OptionValueRow g_Opt_SelectColor[4] = {CST_ROW("FullColor", 0), CST_ROW("Grayscale", 1), CST_ROW("2Color", 2), {}};
// Six colour pairs with values 0 to 5, bound to the TwoColors byte on two-colour models.
OptionValueRow g_Opt_TwoColors[7] = {CST_ROW("BlackRed", 0),  CST_ROW("BlackGreen", 1),   CST_ROW("BlackBlue", 2),
                                     CST_ROW("BlackCyan", 3), CST_ROW("BlackMagenta", 4), CST_ROW("BlackYellow", 5),
                                     {}};
// Two patterns with values 0 and 1.
OptionValueRow g_Opt_Pattern[3] = {CST_ROW("Pattern_Fine", 0), CST_ROW("Pattern_Coarse", 1), {}};
// The values 3 and 4 are what the row stores; their positions in the list are 0 and 1.
OptionValueRow g_Opt_ImageCompression[3] = {CST_ROW("Comp_DeltaRow", 3), CST_ROW("Comp_JPEG", 4), {}};
// Four download methods with values 0 to 3.
OptionValueRow g_Opt_FontDownload[5] = {CST_ROW("FontDownloadAuto", 0), CST_ROW("OutlineDownload", 1),
                                        CST_ROW("BitmapDownload", 2), CST_ROW("NativeTTDownload", 3), {}};
// Applied to each entry of the two list macros, it defines one DWORD constant g_OptRows_ followed
// by the list name, holding that entry's row count. The type argument is not used here.
#define CST_DEFINE_ROW_COUNT(name, type, rows) const DWORD g_OptRows_##name = rows;
// Expands the row-count constants for every layout list and every quality list those macros name.
CST_LAYOUT_OPTION_LISTS(CST_DEFINE_ROW_COUNT)
CST_QUALITY_OPTION_LISTS(CST_DEFINE_ROW_COUNT)
#undef CST_DEFINE_ROW_COUNT

namespace {

// The choices of the radio-button groups, by the values their members hold.
OptionValueRow g_OrientationOptions[] = {CST_ROW("Portrait", DMORIENT_PORTRAIT), CST_ROW("Landscape", DMORIENT_LANDSCAPE),
                                         {}};
// The stored order differs from the values: ZoomAuto is row 0 with value 1, ZoomManual is row 1
// with value 0. Cst_FindListOption returns the row position, so "ZoomManual" gives 1 even though
// the bound byte holds 0.
OptionValueRow g_ZoomOptions[] = {CST_ROW("ZoomAuto", 1), CST_ROW("ZoomManual", 0), {}};
// Only full colour (0) and grayscale (1); a byte holding 2 matches no row of this list.
OptionValueRow g_SelectColorRbOptions[] = {CST_ROW("FullColor", 0), CST_ROW("Grayscale", 1), {}};
// Value 1 is the per-object choice; in the binding pass an nMatchSettings of 1 is what selects the
// photo or text colour-adjust block.
OptionValueRow g_ColAdjObjectOptions[] = {CST_ROW("ColAdj_AllObject", 0), CST_ROW("ColAdj_EachObject", 1), {}};
// 0 for millimetres and 1 for inches.
OptionValueRow g_UserPaperUnitOptions[] = {CST_ROW("UserPaper_MM", 0), CST_ROW("UserPaper_Inch", 1), {}};
// The binding pass reads any nonzero binding-shift unit byte as inches and binds the inch offsets.
OptionValueRow g_BindShiftUnitOptions[] = {CST_ROW("BindShift_MM", 0), CST_ROW("BindShift_Inch", 1), {}};
// Likewise, any nonzero image-shift unit picks the inch fields, from 1490 up.
OptionValueRow g_ImgShiftUnitOptions[] = {CST_ROW("ImgShiftPrn_MM", 0), CST_ROW("ImgShiftPrn_Inch", 1), {}};
// Unit choices for the custom paper dialog.
OptionValueRow g_PaperUnitOptions[] = {CST_ROW("Paper_MM", 0), CST_ROW("Paper_Inch", 1), {}};

// Reinterprets the pointer without converting any row. Readers must walk the result through
// Cst_ListRow, which steps by the row's own dwSize, not by sizeof(OptionValueRow).
template <typename T>
OptionValueRow *AsOptions(T *pRows) {
  return reinterpret_cast<OptionValueRow *>(pRows);
}

// The n-up rows stand apart: their address is taken as option rows only
// when asked for, so that the table is a constant the loader only fixes up
// among the library's read-only data.
struct NamedList {
  // Keyword compared by Xdt_NameEquals when a list is looked up.
  const char *pszName;
  // When set, this list is returned as it stands.
  OptionValueRow *pList;
  // Defaulted to null, so entries written with two values have no n-up list and their pList is
  // used.
  NupOptionRow *pNupList = nullptr;  // when pList is null
};

// The compiled-in lists by the feature keyword that takes them.
constexpr NamedList kNamedLists[] = {
    {"Orientation", g_OrientationOptions},
    {"Zoom", g_ZoomOptions},
    {"SelectColor_RB", g_SelectColorRbOptions},
    {"ColAdj_Object", g_ColAdjObjectOptions},
    {"UserPaper_Unit", g_UserPaperUnitOptions},
    {"BindShift_Unit", g_BindShiftUnitOptions},
    {"ImgShiftPrn_Unit", g_ImgShiftUnitOptions},
    {"Paper_Unit", g_PaperUnitOptions},
    {CST_BINDING_EDGE_PORTRAIT, g_Opt_BindingEdge_PRN_Portrait},
    {CST_BINDING_EDGE_LANDSCAPE, g_Opt_BindingEdge_PRN_Landscape},
    {"Nup_op", nullptr, g_Opt_Nup},
    {"DoubleSides", g_Opt_DoubleSides},
    {"ColorSetting", g_ColorSettingList},
    {"Text_RGBColorMatch", g_TextRgbColorMatchList},
    {"Img_RGBColorMatch", g_ImgRgbColorMatchList},
    {"Graph_RGBColorMatch", g_GraphRgbColorMatchList},
    {"Text_Halftone", g_TextHalftoneList},
    {"Img_Halftone", g_ImgHalftoneList},
    {"Graph_Halftone", g_GraphHalftoneList},
    {"Text_RGBGray", g_TextRgbGrayList},
    {"Img_RGBGray", g_ImgRgbGrayList},
    {"Graph_RGBGray", g_GraphRgbGrayList},
    {"RGBProf", g_RgbProfList},
    {"Text_RGBProf", g_TextRgbProfList},
    {"Img_RGBProf", g_ImgRgbProfList},
    {"Graph_RGBProf", g_GraphRgbProfList},
    {"Text_Destination", g_TextDestinationList},
    {"Img_Destination", g_ImgDestinationList},
    {"Graph_Destination", g_GraphDestinationList},
    {"EdgeType_op", g_EdgeTypeOpList},
    {"SelectColor", g_Opt_SelectColor},
    {"TwoColors", g_Opt_TwoColors},
    {"Pattern", g_Opt_Pattern},
    {"ImageCompression", g_Opt_ImageCompression},
    {"FontDownload", g_Opt_FontDownload},
};

// The device model's lists by the feature keyword that takes them, in the
// order they are looked up.
typedef OptionValueRow *(*PFN_ModelList)(const DeviceModel &m);
// A feature keyword and a function that reads that feature's list out of a given model at lookup
// time, so the current model's list is returned.
struct ModelList {
  const char *pszName;
  PFN_ModelList pfnList;
};
// The lambdas capture nothing, so each converts to a plain function pointer. Lists stored in
// another row type are returned through AsOptions; whatever the model holds, null included, is
// returned as it is.
const ModelList kModelLists[] = {
    {"PaperSize", [](const DeviceModel &m) { return AsOptions(m.PaperSizeList); }},
    {"OutPaperSize", [](const DeviceModel &m) { return AsOptions(m.OutPaperSizeList); }},
    {"InTray", [](const DeviceModel &m) { return AsOptions(m.InTrayList); }},
    {"FCoverTray", [](const DeviceModel &m) { return m.FCoverTrayList; }},
    {"BCoverTray", [](const DeviceModel &m) { return m.BCoverTrayList; }},
    {"SeparatePageTray", [](const DeviceModel &m) { return m.SeparatePageTrayList; }},
    {"OHPIntTray", [](const DeviceModel &m) { return m.OHPIntTrayList; }},
    {"PIFrontCover_op", [](const DeviceModel &m) { return m.PIFrontCoverList; }},
    {"PIBackCover_op", [](const DeviceModel &m) { return m.PIBackCoverList; }},
    {"MediaType", [](const DeviceModel &m) { return AsOptions(m.MediaTypeList); }},
    {"MediaType_Tray1", [](const DeviceModel &m) { return AsOptions(m.MediaTypeList); }},
    {"MediaType_Tray2", [](const DeviceModel &m) { return AsOptions(m.MediaTypeList); }},
    {"MediaType_Tray3", [](const DeviceModel &m) { return AsOptions(m.MediaTypeList); }},
    {"MediaType_Tray4", [](const DeviceModel &m) { return AsOptions(m.MediaTypeList); }},
    {"MediaType_LCT", [](const DeviceModel &m) { return AsOptions(m.MediaTypeList); }},
    {"MediaType_Manual", [](const DeviceModel &m) { return AsOptions(m.MediaTypeList); }},
    {"Resolution", [](const DeviceModel &m) { return AsOptions(m.ResolutionList); }},
    {"Combination_op", [](const DeviceModel &m) { return AsOptions(m.CombinationList); }},
    {"Staple_op", [](const DeviceModel &m) { return AsOptions(m.StapleList); }},
    {"HolePunch_op", [](const DeviceModel &m) { return AsOptions(m.HolePunchList); }},
    {"Folding_op", [](const DeviceModel &m) { return AsOptions(m.FoldingList); }},
    {"OutputTray", [](const DeviceModel &m) { return AsOptions(m.OutputTrayList); }},
    {"OutputOrder", [](const DeviceModel &m) { return AsOptions(m.OutputOrderList); }},
    {"Collate", [](const DeviceModel &m) { return AsOptions(m.CollateList); }},
    {"PaperArrangement", [](const DeviceModel &m) { return AsOptions(m.PaperArrangementList); }},
    {"NME_Density", [](const DeviceModel &m) { return m.NmeDensityList; }},
    {"OHP_Interleave_op", [](const DeviceModel &m) { return AsOptions(m.OhpInterleaveList); }},
    {CST_BINDING_EDGE_MFP, [](const DeviceModel &m) { return m.BindingEdgeMfpList; }},
};

// Both tables by the folded first letter of their names, each bucket in
// lookup order (the model's lists before the compiled-in ones): most
// keywords differ in their first letter, so a lookup compares a few names
// instead of all of them. Built once from the constant tables, and small.
constexpr size_t kModelListCount = sizeof(kModelLists) / sizeof(kModelLists[0]);
// Entries are numbered with the model's lists first and the compiled-in lists after them; the
// bucket tables store these numbers.
constexpr size_t kListCount = kModelListCount + sizeof(kNamedLists) / sizeof(kNamedLists[0]);
// Indices and bucket starts are stored as uint8_t, so the total must stay below 256 for every
// number and every prefix sum to fit.
static_assert(kListCount < 256);
// Maps an entry number to a bucket by its name's folded first character. Numbers below
// kModelListCount are model lists; the rest index kNamedLists after subtracting that count.
unsigned char BucketOf(size_t i) {
  const char *pszName = i < kModelListCount ? kModelLists[i].pszName : kNamedLists[i - kModelListCount].pszName;
  return static_cast<unsigned char>(Xdt_FoldAscii(pszName[0]));
}
// A counting sort of the entry numbers by bucket, built once.
struct ListBuckets {
  // An empty bucket has equal start and end. Entry 256 is the total, so bucket 255 also has an
  // end.
  uint8_t aStart[257] = {};         // bucket c holds aOrder[aStart[c] .. aStart[c + 1])
  uint8_t aOrder[kListCount] = {};  // the model's lists, then the compiled-in ones
  // First pass: each entry counts one into the slot after its bucket. Second pass: prefix sums
  // turn the counts into starts. Third pass: entries are placed at running cursors. Example: two
  // names in bucket 5 and one in bucket 7, with none lower, give starts 0 for bucket 5 and 2 for
  // bucket 7, with the total 3 at index 8.
  ListBuckets() {
    for (size_t i = 0; i < kListCount; ++i) ++aStart[BucketOf(i) + 1];
    // Each start is the sum of all earlier counts; the static_assert keeps it under 256, so the
    // narrowing cast keeps the value.
    for (size_t c = 1; c <= 256; ++c) aStart[c] = static_cast<uint8_t>(aStart[c] + aStart[c - 1]);
    // Write cursors start at each bucket's first slot; only the 256 real buckets need one.
    uint8_t aNext[256];
    memcpy(aNext, aStart, sizeof aNext);
    // Entries are placed in increasing number order, so within a bucket the model's lists come
    // before the compiled-in ones and each keeps its table order.
    for (size_t i = 0; i < kListCount; ++i) aOrder[aNext[BucketOf(i)]++] = static_cast<uint8_t>(i);
  }
};

}  // namespace

// Returns the list for a feature keyword, or null. The first name in the keyword's bucket that
// matches decides the result, so model lists shadow compiled-in lists of the same name.
OptionValueRow *Cst_FindFeatureOptionList(LPCSTR pszFeature, const DeviceModel *pModel) {
  // A null or empty keyword has no bucket and returns null before the tables are built.
  if (!pszFeature || !pszFeature[0]) return nullptr;
  // A function-local static, built on the first call that gets past the argument check; C++ runs
  // that initialisation once.
  static const ListBuckets buckets;
  // Folded the same way as BucketOf folds each table name, so the keyword is looked up in the
  // bucket where a matching name was placed.
  const unsigned char c = static_cast<unsigned char>(Xdt_FoldAscii(pszFeature[0]));
  for (size_t k = buckets.aStart[c]; k < buckets.aStart[c + 1]; ++k) {
    const size_t i = buckets.aOrder[k];
    if (i < kModelListCount) {
      // With no model, model entries are passed over and the search goes on to the compiled-in
      // lists in the same bucket.
      if (pModel && Xdt_NameEquals(pszFeature, kModelLists[i].pszName)) return kModelLists[i].pfnList(*pModel);
    } else if (const NamedList &list = kNamedLists[i - kModelListCount]; Xdt_NameEquals(pszFeature, list.pszName)) {
      // An entry without pList returns its n-up array, reinterpreted as option rows.
      return list.pList ? list.pList : AsOptions(list.pNupList);
    }
  }
  return nullptr;
}

// Returns the row at a zero-based position, or null for a null list, a negative index, or an index
// at or past the terminating empty key. Each call walks from the start of the list.
OptionValueRow *Cst_ListRow(OptionValueRow *pList, int nIndex) {
  if (!pList || nIndex < 0) return nullptr;
  // The first row's dwSize is the stride for the whole list. A zero size, as in a list that holds
  // only its empty terminator, falls back to OPTION_VALUE_ROW_SIZE.
  const DWORD cbRow = pList->dwSize ? pList->dwSize : OPTION_VALUE_ROW_SIZE;
  BYTE *p = reinterpret_cast<BYTE *>(pList);
  for (int i = 0;; ++i, p += cbRow) {
    auto *pRow = reinterpret_cast<OptionValueRow *>(p);
    // The terminator is tested before the index, so an empty list returns null for index 0.
    if (!pRow->szKey[0]) return nullptr;
    if (i == nIndex) return pRow;
  }
}

// Returns the position of the first row whose key matches, not the row's value, or -1 for null
// arguments or no match. Example: "Duplex" in g_Opt_DoubleSides gives 1, although that row's value
// is 2.
int Cst_FindListOption(OptionValueRow *pList, LPCSTR pszKey) {
  if (!pList || !pszKey) return -1;
  for (int i = 0;; ++i) {
    const OptionValueRow *pRow = Cst_ListRow(pList, i);
    if (!pRow) return -1;
    // The key is copied into a buffer one byte longer than the field, so a key that fills
    // OPTION_KEY_SIZE still compares as a terminated string.
    char szKey[OPTION_KEY_SIZE + 1] = {};
    memcpy(szKey, pRow->szKey, OPTION_KEY_SIZE);
    if (Xdt_NameEquals(szKey, pszKey)) return i;
  }
}
