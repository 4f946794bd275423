/*
 * Holds the solver's skeleton as constant rows and answers lookups by node name. A row gives a
 * name, the parent's name, a kind number, rotation, offset and, in the finger rows, one more
 * number; on first use a table's rows become SkeletonNodeDef entries that are kept for the rest of
 * the run. Row position is the node's index, so order is part of the data. The rig and spine
 * tables form one index range, while the head and finger tables each count from 0. A parent may
 * stand in a later row or in another table.
 */
#include "velkor/rig/RigNodeTable.h"

#include <utility>

namespace Velkor::RySys {

namespace {

// clang-format off
constexpr SkeletonNodeRow kRigNodeRows[kRigNodeCount] = {
    {"PROTO", "", 0, {}, {}},  // 0
    {"t_hara", "PROTO", 1, {}, {0.0f, 10.5187f, -0.0001f}},  // 1
    {"t_mune", "PROTO", 1, {}, {0.0f, 13.7273f, 0.2297f}},  // 2
    {"t_te_r", "PROTO", 1, {}, {6.264f, 13.7f, 0.45f}},  // 3
    {"t_te_l", "PROTO", 1, {}, {-6.264f, 13.7f, 0.45f}},  // 4
    {"t_asi_r", "PROTO", 1, {}, {0.675f, 1.0533f, 0.5144f}},  // 5
    {"t_asi_l", "PROTO", 1, {}, {-0.675f, 1.0533f, 0.5144f}},  // 6
    {"t_kubi", "PROTO", 1, {}, {0.2f, 14.42f, -3.5f}},  // 7
    {"t_eye", "PROTO", 1, {}, {0.0f, 14.42f, -10.0f}},  // 8
    {"dir_kao", "c_kao", 1, {}, {0.0f, 5.0f, 0.0f}},  // 9
    {"upv_kao", "c_kao", 1, {}, {5.0f, 0.0f, 0.0f}},  // 10
    {"t_sako_r", "dd_t_sako_r", 1, {}, {}},  // 11
    {"t_sako_l", "dd_t_sako_l", 1, {}, {}},  // 12
    {"t_mata_r", "dd_t_mata_r", 1, {}, {}},  // 13
    {"t_mata_l", "dd_t_mata_l", 1, {}, {}},  // 14
    {"t_hiji_r", "d_hiji_r_b", 1, {}, {}},  // 15
    {"t_hiji_l", "d_hiji_l_b", 1, {}, {}},  // 16
    {"t_hiza_r", "d_hiza_r_b", 1, {}, {}},  // 17
    {"t_hiza_l", "d_hiza_l_b", 1, {}, {}},  // 18
    {"TR", "n_asi_r", 1, {}, {0.0f, -0.699f, -1.8713f}},  // 19
    {"TY_R", "TR", 1, {}, {}},  // 20
    {"TL", "n_asi_l", 1, {}, {0.0f, -0.699f, -1.8713f}},  // 21
    {"TY_L", "TL", 1, {}, {}},  // 22
    {"G_ground_r", "PROTO", 1, {}, {}},  // 23
    {"G_ground_l", "PROTO", 1, {}, {}},  // 24
    {"y_ang", "PROTO", 2, {}, {}},  // 25
    {"SW_hiji_r", "d_hiji_r_a", 1, {}, {}},  // 26
    {"SW_hiji_l", "d_hiji_l_a", 1, {}, {}},  // 27
    {"SW_hiza_r", "d_hiza_r_a", 1, {}, {}},  // 28
    {"SW_hiza_l", "d_hiza_l_a", 1, {}, {}},  // 29
    {"SW_t_sako_r", "j_d_kata_r", 1, {}, {}},  // 30
    {"SW_t_sako_l", "e_sebo_t", 1, {}, {}},  // 31
    {"SW_te_r", "e_te_r", 1, {}, {}},  // 32
    {"SW_te_l", "e_te_l", 1, {}, {}},  // 33
    {"SW_asi_r", "e_asi_r", 1, {}, {}},  // 34
    {"SW_asi_l", "e_asi_l", 1, {}, {}},  // 35
    {"SW_kubi", "j_kubi", 1, {}, {0.0f, 0.5f, 0.0f}},  // 36
    {"n_hara_a", "PROTO", 2, {}, {}},  // 37
    {"n_hara_b", "n_hara_a", 2, {}, {}},  // 38
    {"n_hara_c", "n_hara_b", 2, {}, {}},  // 39
    {"n_hara_d", "n_hara_c", 2, {}, {}},  // 40
    {"n_kosi_a", "n_hara_d", 2, {}, {}},  // 41
    {"n_kosi_b", "n_kosi_a", 2, {}, {}},  // 42
    {"c_kosi", "n_kosi_b", 2, {0.0f, 90.0f, 0.0f}, {}},  // 43
    {"j_kosi", "c_kosi", 4, {}, {}},  // 44
    {"e_kosi", "j_kosi", 0, {}, {}},  // 45
    {"n_mune", "n_hara_d", 2, {}, {}},  // 46
    {"c_mune", "n_mune", 2, {0.0f, 90.0f, 0.0f}, {}},  // 47
    {"j_mune", "c_mune", 4, {}, {}},  // 48
    {"e_mune", "j_mune", 2, {}, {}},  // 49
    {"kubi_rot", "e_sebo_t", 2, {}, {}},  // 50
    {"n_kubi", "kubi_rot", 2, {}, {}},  // 51
    {"j_kubi", "kubi_rot", 4, {}, {}},  // 52
    {"c_kao", "j_kubi", 2, {}, {}},  // 53
    {"j_kao", "c_kao", 4, {}, {}},  // 54
    {"d_kao_t", "j_kao", 0, {}, {}},  // 55
    {"e_kao", "j_kao", 2, {}, {1.0f, 0.0f, 0.0f}},  // 56
    {"dd_t_sako_r", "e_sebo_t", 0, {}, {}},  // 57
    {"j_sako_r", "dd_t_sako_r", 4, {}, {}},  // 58
    {"e_sako_r", "j_sako_r", 0, {}, {}},  // 59
    {"d_hiji_r_a", "e_sebo_t", 0, {}, {}},  // 60
    {"d_hiji_r_b", "PROTO", 0, {}, {}},  // 61
    {"j_kata_r", "e_sako_r", 4, {0.0f, 0.0f, -0.5915f}, {}},  // 62
    {"j_ude_r", "j_kata_r", 4, {0.0f, 0.0f, 1.1848f}, {2.453f, 0.0f, 0.0f}},  // 63
    {"e_te_r", "j_ude_r", 2, {}, {2.4449f, 0.0f, 0.0f}},  // 64
    {"j_te_r", "e_te_r", 4, {}, {}},  // 65
    {"n_hiji_r", "e_sebo_t", 2, {}, {}},  // 66
    {"n_te_r_a", "e_te_r", 2, {}, {}},  // 67
    {"n_te_r_b", "n_te_r_a", 2, {}, {}},  // 68
    {"gn_te_r_a", "PROTO", 2, {}, {}},  // 69
    {"gn_te_r_b", "gn_te_r_a", 2, {}, {}},  // 70
    {"gn_te_r_c", "gn_te_r_b", 2, {}, {}},  // 71
    {"dd_t_sako_l", "e_sebo_t", 0, {}, {}},  // 72
    {"j_sako_l", "dd_t_sako_l", 4, {}, {}},  // 73
    {"e_sako_l", "j_sako_l", 0, {}, {}},  // 74
    {"d_hiji_l_a", "e_sako_l", 0, {}, {}},  // 75
    {"d_hiji_l_b", "e_sako_l", 0, {}, {}},  // 76
    {"j_kata_l", "e_sako_l", 4, {0.0f, 0.0f, -0.5915f}, {}},  // 77
    {"j_ude_l", "j_kata_l", 4, {0.0f, 0.0f, 1.1848f}, {2.453f, 0.0f, 0.0f}},  // 78
    {"e_te_l", "j_ude_l", 2, {}, {2.4449f, 0.0f, 0.0f}},  // 79
    {"j_te_l", "e_te_l", 4, {}, {}},  // 80
    {"n_hiji_l", "d_hiji_l_a", 2, {}, {}},  // 81
    {"n_te_l_a", "e_te_l", 2, {}, {}},  // 82
    {"n_te_l_b", "n_te_l_a", 2, {}, {}},  // 83
    {"gn_te_l_a", "PROTO", 2, {}, {}},  // 84
    {"gn_te_l_b", "gn_te_l_a", 2, {}, {}},  // 85
    {"gn_te_l_c", "gn_te_l_b", 2, {}, {}},  // 86
    {"dd_t_mata_r", "e_kosi", 0, {}, {}},  // 87
    {"c_mata_r", "e_kosi", 2, {45.0f, -90.012f, 45.0f}, {}},  // 88
    {"j_mata_r", "c_mata_r", 4, {90.0002f, -0.012f, -1.1759f}, {-0.4994f, -0.0255f, 0.64f}},  // 89
    {"e_mata_r", "j_mata_r", 0, {}, {}},  // 90
    {"d_hiza_r_a", "e_mata_r", 0, {}, {}},  // 91
    {"d_hiza_r_b", "PROTO", 0, {}, {}},  // 92
    {"c_momo_r", "d_hiza_r_a", 2, {0.0f, 0.0f, 90.0f}, {}},  // 93
    {"j_momo_r", "c_momo_r", 4, {0.0f, 0.0f, 1.517f}, {}},  // 94
    {"j_hiza_r", "j_momo_r", 4, {0.0f, 0.0f, -3.0861f}, {4.2575f, 0.0f, 0.0f}},  // 95
    {"e_asi_r", "j_hiza_r", 2, {}, {4.1159f, 0.0f, 0.0f}},  // 96
    {"n_asi_r_a", "PROTO", 2, {}, {}},  // 97
    {"n_asi_r_b", "n_asi_r_a", 2, {}, {}},  // 98
    {"n_asi_r_c", "n_asi_r_b", 2, {}, {}},  // 99
    {"d_kaka_r", "e_asi_r", 0, {}, {}},  // 100
    {"c_kaka_r", "d_kaka_r", 2, {0.0f, 90.0f, 0.0f}, {}},  // 101
    {"j_kaka_r", "c_kaka_r", 4, {0.0f, 0.0f, -32.0f}, {}},  // 102
    {"e_kaka_r", "j_kaka_r", 2, {0.0f, 0.0f, 32.0f}, {0.52f, 0.0f, 0.0f}},  // 103
    {"c_tuma_r", "e_kaka_r", 2, {-0.0002f, 0.0006f, -0.0143f}, {}},  // 104
    {"j_tuma_r", "c_tuma_r", 4, {0.0f, -0.0048f, 0.0143f}, {}},  // 105
    {"e_tuma_r", "j_tuma_r", 2, {}, {0.3517f, 0.0f, 0.0f}},  // 106
    {"n_asi_r", "e_asi_r", 2, {}, {}},  // 107
    {"ln_asi_r_a", "e_asi_r", 2, {90.0f, -90.0f, 0.0f}, {}},  // 108
    {"ln_asi_r_b", "ln_asi_r_a", 2, {}, {}},  // 109
    {"ln_asi_r_c", "ln_asi_r_b", 2, {}, {}},  // 110
    {"dd_t_mata_l", "e_kosi", 0, {}, {}},  // 111
    {"c_mata_l", "e_kosi", 2, {45.0f, -90.0f, 45.0f}, {}},  // 112
    {"j_mata_l", "c_mata_l", 4, {89.9997f, 0.012f, -1.1759f}, {-0.4994f, -0.0255f, -0.67f}},  // 113
    {"e_mata_l", "j_mata_l", 0, {}, {}},  // 114
    {"d_hiza_l_a", "e_mata_l", 0, {}, {}},  // 115
    {"d_hiza_l_b", "PROTO", 0, {}, {}},  // 116
    {"c_momo_l", "d_hiza_l_a", 2, {0.0f, 0.0f, 90.0f}, {}},  // 117
    {"j_momo_l", "c_momo_l", 4, {0.0f, 0.0f, 1.517f}, {}},  // 118
    {"j_hiza_l", "j_momo_l", 4, {0.0f, 0.0f, -3.0861f}, {4.2575f, 0.0f, 0.0f}},  // 119
    {"e_asi_l", "j_hiza_l", 2, {}, {4.1159f, 0.0f, 0.0f}},  // 120
    {"n_asi_l_a", "PROTO", 2, {}, {}},  // 121
    {"n_asi_l_b", "n_asi_l_a", 2, {}, {}},  // 122
    {"n_asi_l_c", "n_asi_l_b", 2, {}, {}},  // 123
    {"d_kaka_l", "e_asi_l", 0, {}, {}},  // 124
    {"c_kaka_l", "d_kaka_l", 2, {0.0f, 90.0f, 0.0f}, {}},  // 125
    {"j_kaka_l", "c_kaka_l", 4, {0.0f, 0.0f, -32.0f}, {}},  // 126
    {"e_kaka_l", "j_kaka_l", 2, {0.0f, 0.0f, 32.0f}, {0.503f, 0.0f, 0.0f}},  // 127
    {"c_tuma_l", "e_kaka_l", 2, {0.0f, 0.0f, 0.0001f}, {}},  // 128
    {"j_tuma_l", "c_tuma_l", 4, {0.0f, 0.0006f, -0.0001f}, {}},  // 129
    {"e_tuma_l", "j_tuma_l", 2, {}, {0.3517f, 0.0f, 0.0f}},  // 130
    {"n_asi_l", "e_asi_l", 2, {}, {}},  // 131
    {"ln_asi_l_a", "e_asi_l", 2, {90.0f, -90.0f, 0.0f}, {}},  // 132
    {"ln_asi_l_b", "ln_asi_l_a", 2, {}, {}},  // 133
    {"ln_asi_l_c", "ln_asi_l_b", 2, {}, {}},  // 134
    {"chn_kosi_len", "PROTO", 3, {}, {1.0963f, 0.0f, 0.0f}},  // 135
    {"chn_mune_len", "PROTO", 3, {}, {2.1f, 0.0f, 0.0f}},  // 136
    {"chn_kubi_d_len", "PROTO", 3, {}, {}},  // 137
    {"ofs_kubi_len", "PROTO", 3, {}, {}},  // 138
    {"chn_kao_d_len", "PROTO", 3, {}, {}},  // 139
    {"chn_sako_l_len", "PROTO", 3, {}, {}},  // 140
    {"chn_sako_r_len", "PROTO", 3, {}, {}},  // 141
    {"ofs_sako_l_len", "PROTO", 3, {}, {}},  // 142
    {"ofs_sako_r_len", "PROTO", 3, {}, {}},  // 143
    {"chn_kata_l_len", "PROTO", 3, {}, {}},  // 144
    {"chn_kata_r_len", "PROTO", 3, {}, {}},  // 145
    {"chn_te_l_len", "PROTO", 3, {}, {}},  // 146
    {"chn_te_r_len", "PROTO", 3, {}, {}},  // 147
    {"chn_mata_l_len", "PROTO", 3, {}, {}},  // 148
    {"chn_mata_r_len", "PROTO", 3, {}, {}},  // 149
    {"ofs_mata_l_len", "PROTO", 3, {}, {}},  // 150
    {"ofs_mata_r_len", "PROTO", 3, {}, {}},  // 151
    {"chn_momo_l_len", "PROTO", 3, {}, {}},  // 152
    {"chn_momo_r_len", "PROTO", 3, {}, {}},  // 153
    {"chn_kaka_l_len", "PROTO", 3, {}, {}},  // 154
    {"chn_kaka_r_len", "PROTO", 3, {}, {}},  // 155
    {"chn_tuma_l_len", "PROTO", 3, {}, {}},  // 156
    {"chn_tuma_r_len", "PROTO", 3, {}, {}},  // 157
};

// These rows follow the rig rows in the common numbering, so j_sebo_b, row 0 here, is node 158.
// The binding code uses 158, 159 and 160 as fixed numbers for the first three rows, so their order
// must stay. Rig rows depend on this table too: kubi_rot and dd_t_sako_r have e_sebo_t as parent,
// which exists only here. The rows carry no offsets; the lengths of the three spine bones are set
// when a character is measured.
constexpr SkeletonNodeRow kSeboNodeRows[kSeboNodeCount] = {
    {"j_sebo_b", "c_mune", 4, {}, {}},  // 158
    {"j_sebo_m", "j_sebo_b", 4, {}, {}},  // 159
    {"j_sebo_t", "j_sebo_m", 4, {}, {}},  // 160
    {"e_sebo_t", "j_sebo_t", 0, {}, {}},  // 161
    {"SW_sebo", "j_sebo_t", 1, {}, {}},  // 162
    {"t_sebo", "j_mune", 1, {}, {}},  // 163
    {"t_m_sebo", "j_mune", 1, {}, {}},  // 164
};

// Hangs from the rig through j_kao for the head and through j_te_l and j_te_r for the last two
// rows, which in turn are the parents of c_finder_l and c_finder_r in the finger table. By its
// numbers c_eye_a cancels the steps above it: e_head_a lies 2.2 along x from j_head_a and c_eye_a
// goes back by 2.2, while its -90 about z undoes the 90 of j_head_a. The two eye rows c_eye_l and
// c_eye_r share an offset and differ in the sign of the 25 about y.
constexpr SkeletonNodeRow kHeadNodeRows[kHeadNodeCount] = {
    {"c_head_a", "j_kao", 2, {45.0f, 90.0f, -45.0f}, {-0.433f, -0.365f, 0.0f}},  // 0
    {"j_head_a", "c_head_a", 4, {0.0f, 0.0f, 90.0f}, {}},  // 1
    {"e_head_a", "j_head_a", 2, {}, {2.2f, 0.0f, 0.0f}},  // 2
    {"c_eye_a", "e_head_a", 2, {0.0f, 0.0f, -90.0f}, {-2.2f, 0.0f, 0.0f}},  // 3
    {"j_eye_a", "c_eye_a", 4, {0.0f, 0.0f, 90.0f}, {}},  // 4
    {"e_eye_a", "j_eye_a", 0, {}, {2.2f, 0.0f, 0.0f}},  // 5
    {"c_eye_l", "e_eye_a", 2, {-90.0f, 25.0f, -90.0f}, {-0.9392f, 0.0074f, -0.275f}},  // 6
    {"j_eye_l", "c_eye_l", 4, {0.0f, 0.0f, 90.0f}, {}},  // 7
    {"c_eye_r", "e_eye_a", 2, {-90.0f, -25.0f, -90.0f}, {-0.9392f, 0.0074f, -0.275f}},  // 8
    {"j_eye_r", "c_eye_r", 4, {0.0f, 0.0f, 90.0f}, {}},  // 9
    {"d_eye_a", "j_kao", 2, {45.0f, 90.0f, -45.0f}, {}},  // 10
    {"d_eye_b", "d_eye_a", 2, {}, {0.0f, 1.1272f, 0.1409f}},  // 11
    {"o_eye_l", "d_eye_b", 0, {0.0f, 16.0f, 0.0f}, {-0.46f, -0.23f, -0.759f}},  // 12
    {"o_eye_r", "d_eye_b", 0, {0.0f, -16.0f, 0.0f}, {0.46f, -0.23f, -0.759f}},  // 13
    {"d_hat_a", "j_kao", 0, {}, {}},  // 14
    {"j_te_l_scl", "j_te_l", 4, {}, {}},  // 15
    {"j_te_r_scl", "j_te_r", 4, {}, {}},  // 16
};

// Rows 0 to 40 the right hand, 41 to 81 the left in the same order.
constexpr SkeletonNodeRow kFingerNodeRows[kFingerNodeCount] = {
    {"c_finder_r", "j_te_r_scl", 6, {90.0f, 0.0f, 0.0f}, {}, 1.0f},  // 0
    {"c_thumb_r", "c_finder_r", 6, {-101.1f, 32.7582f, -27.956f}, {0.0151f, 0.0f, -0.9889f}, 1.0f},  // 1
    {"j_thumb_r_a", "c_thumb_r", 7, {}, {}, 9.016f},  // 2
    {"j_thumb_r_b", "j_thumb_r_a", 7, {-0.0093f, -0.0218f, -5.3005f}, {9.0162f, 0.0f, 0.0f}, 4.135f},  // 3
    {"j_thumb_r_c", "j_thumb_r_b", 7, {-0.2966f, -1.3159f, -14.8264f}, {4.1347f, 0.0f, 0.0f}, 3.816f},  // 4
    {"j_thumb_r_d", "j_thumb_r_c", 1, {}, {3.816f, 0.0f, 0.0f}, 1.0f},  // 5
    {"d_thumb_r_a", "j_thumb_r_a", 0, {}, {}, 1.0f},  // 6
    {"d_thumb_r_b", "j_thumb_r_b", 0, {}, {}, 1.0f},  // 7
    {"d_thumb_r_c", "j_thumb_r_c", 0, {}, {}, 1.0f},  // 8
    {"c_fore_finger_r", "c_finder_r", 6, {-0.0036f, 0.3305f, -1.5288f}, {11.0189f, -2.7525f, -4.2423f}, 1.0f},  // 9
    {"j_fore_finger_r_a", "c_fore_finger_r", 7, {}, {}, 4.513f},  // 10
    {"j_fore_finger_r_b", "j_fore_finger_r_a", 7, {-0.0002f, -0.1122f, 1.6686f}, {4.5132f, 0.0f, 0.0f}, 3.38f},  // 11
    {"j_fore_finger_r_c", "j_fore_finger_r_b", 7, {-1.4118f, 1.1061f, -18.0028f}, {3.3801f, 0.0f, 0.0f}, 3.031f},  // 12
    {"j_fore_finger_r_d", "j_fore_finger_r_c", 1, {}, {3.031f, 0.0f, 0.0f}, 1.0f},  // 13
    {"d_fore_finger_r_a", "j_fore_finger_r_a", 0, {}, {}, 1.0f},  // 14
    {"d_fore_finger_r_b", "j_fore_finger_r_b", 0, {}, {}, 1.0f},  // 15
    {"d_fore_finger_r_c", "j_fore_finger_r_c", 0, {}, {}, 1.0f},  // 16
    {"c_middle_finger_r", "c_finder_r", 6, {0.0f, -0.0055f, -0.0025f}, {11.0189f, -2.7525f, -1.1154f}, 1.0f},  // 17
    {"j_middle_finger_r_a", "c_middle_finger_r", 7, {}, {}, 4.973f},  // 18
    {"j_middle_finger_r_b", "j_middle_finger_r_a", 7, {0.0f, 0.0f, 0.0958f}, {4.9732f, 0.0f, 0.0f}, 3.515f},  // 19
    {"j_middle_finger_r_c", "j_middle_finger_r_b", 7, {1.0037f, 0.0005f, -16.9923f}, {3.5152f, 0.0f, 0.0f}, 3.314f},  // 20
    {"j_middle_finger_r_d", "j_middle_finger_r_c", 1, {}, {3.314f, 0.0f, 0.0f}, 1.0f},  // 21
    {"d_middle_finger_r_a", "j_middle_finger_r_a", 0, {}, {}, 1.0f},  // 22
    {"d_middle_finger_r_b", "j_middle_finger_r_b", 0, {}, {}, 1.0f},  // 23
    {"d_middle_finger_r_c", "j_middle_finger_r_c", 0, {}, {}, 1.0f},  // 24
    {"c_ring_finger_r", "c_finder_r", 6, {-0.0004f, -0.2613f, 0.1166f}, {10.3452f, -3.0652f, 1.8616f}, 1.0f},  // 25
    {"j_ring_finger_r_a", "c_ring_finger_r", 7, {}, {}, 4.767f},  // 26
    {"j_ring_finger_r_b", "j_ring_finger_r_a", 7, {-0.0003f, 0.1553f, -0.2156f}, {4.7673f, 0.0f, 0.0f}, 3.452f},  // 27
    {"j_ring_finger_r_c", "j_ring_finger_r_b", 7, {0.0355f, 0.7183f, -15.8618f}, {3.4519f, 0.0f, 0.0f}, 3.151f},  // 28
    {"j_ring_finger_r_d", "j_ring_finger_r_c", 1, {}, {3.151f, 0.0f, 0.0f}, 1.0f},  // 29
    {"d_ring_finger_r_a", "j_ring_finger_r_a", 0, {}, {}, 1.0f},  // 30
    {"d_ring_finger_r_b", "j_ring_finger_r_b", 0, {}, {}, 1.0f},  // 31
    {"d_ring_finger_r_c", "j_ring_finger_r_c", 0, {}, {}, 1.0f},  // 32
    {"c_little_finger_r", "c_finder_r", 6, {-0.0008f, -0.4396f, 0.0379f}, {9.0287f, -3.5036f, 4.6655f}, 1.0f},  // 33
    {"j_little_finger_r_a", "c_little_finger_r", 7, {}, {}, 4.028f},  // 34
    {"j_little_finger_r_b", "j_little_finger_r_a", 7, {-0.0016f, 0.3597f, -0.0895f}, {4.0279f, 0.0f, 0.0f}, 2.96f},  // 35
    {"j_little_finger_r_c", "j_little_finger_r_b", 7, {7.4258f, 1.4029f, -16.6572f}, {2.9598f, 0.0f, 0.0f}, 2.766f},  // 36
    {"j_little_finger_r_d", "j_little_finger_r_c", 1, {}, {2.766f, 0.0f, 0.0f}, 1.0f},  // 37
    {"d_little_finger_r_a", "j_little_finger_r_a", 0, {}, {}, 1.0f},  // 38
    {"d_little_finger_r_b", "j_little_finger_r_b", 0, {}, {}, 1.0f},  // 39
    {"d_little_finger_r_c", "j_little_finger_r_c", 0, {}, {}, 1.0f},  // 40
    {"c_finder_l", "j_te_l_scl", 6, {-90.0f, 0.0f, 0.0f}, {}, 1.0f},  // 41
    {"c_thumb_l", "c_finder_l", 6, {101.01f, -32.7582f, -27.956f}, {0.0151f, 0.0f, 0.9889f}, 1.0f},  // 42
    {"j_thumb_l_a", "c_thumb_l", 7, {}, {}, 9.016f},  // 43
    {"j_thumb_l_b", "j_thumb_l_a", 7, {0.0093f, 0.0218f, -5.3005f}, {9.0162f, 0.0f, 0.0f}, 4.135f},  // 44
    {"j_thumb_l_c", "j_thumb_l_b", 7, {0.2966f, 1.3159f, -14.8264f}, {4.1347f, 0.0f, 0.0f}, 3.816f},  // 45
    {"j_thumb_l_d", "j_thumb_l_c", 1, {}, {3.816f, 0.0f, 0.0f}, 1.0f},  // 46
    {"d_thumb_l_a", "j_thumb_l_a", 0, {}, {}, 1.0f},  // 47
    {"d_thumb_l_b", "j_thumb_l_b", 0, {}, {}, 1.0f},  // 48
    {"d_thumb_l_c", "j_thumb_l_c", 0, {}, {}, 1.0f},  // 49
    {"c_fore_finger_l", "c_finder_l", 6, {0.0036f, -0.3305f, -1.5288f}, {11.0189f, -2.7525f, 4.2423f}, 1.0f},  // 50
    {"j_fore_finger_l_a", "c_fore_finger_l", 7, {}, {}, 4.513f},  // 51
    {"j_fore_finger_l_b", "j_fore_finger_l_a", 7, {0.0002f, 0.1122f, 1.6686f}, {4.5132f, 0.0f, 0.0f}, 3.38f},  // 52
    {"j_fore_finger_l_c", "j_fore_finger_l_b", 7, {1.4118f, -1.1061f, -18.0028f}, {3.3801f, 0.0f, 0.0f}, 3.031f},  // 53
    {"j_fore_finger_l_d", "j_fore_finger_l_c", 1, {}, {3.031f, 0.0f, 0.0f}, 1.0f},  // 54
    {"d_fore_finger_l_a", "j_fore_finger_l_a", 0, {}, {}, 1.0f},  // 55
    {"d_fore_finger_l_b", "j_fore_finger_l_b", 0, {}, {}, 1.0f},  // 56
    {"d_fore_finger_l_c", "j_fore_finger_l_c", 0, {}, {}, 1.0f},  // 57
    {"c_middle_finger_l", "c_finder_l", 6, {0.0f, 0.0055f, -0.0025f}, {11.0189f, -2.7525f, 1.1154f}, 1.0f},  // 58
    {"j_middle_finger_l_a", "c_middle_finger_l", 7, {}, {}, 4.973f},  // 59
    {"j_middle_finger_l_b", "j_middle_finger_l_a", 7, {0.0f, 0.0f, 0.0958f}, {4.9732f, 0.0f, 0.0f}, 3.515f},  // 60
    {"j_middle_finger_l_c", "j_middle_finger_l_b", 7, {-1.0037f, -0.0005f, -16.9923f}, {3.5152f, 0.0f, 0.0f}, 3.314f},  // 61
    {"j_middle_finger_l_d", "j_middle_finger_l_c", 1, {}, {3.314f, 0.0f, 0.0f}, 1.0f},  // 62
    {"d_middle_finger_l_a", "j_middle_finger_l_a", 0, {}, {}, 1.0f},  // 63
    {"d_middle_finger_l_b", "j_middle_finger_l_b", 0, {}, {}, 1.0f},  // 64
    {"d_middle_finger_l_c", "j_middle_finger_l_c", 0, {}, {}, 1.0f},  // 65
    {"c_ring_finger_l", "c_finder_l", 6, {0.0004f, 0.2613f, 0.1166f}, {10.3452f, -3.0652f, -1.8616f}, 1.0f},  // 66
    {"j_ring_finger_l_a", "c_ring_finger_l", 7, {}, {}, 4.767f},  // 67
    {"j_ring_finger_l_b", "j_ring_finger_l_a", 7, {0.0003f, -0.1553f, -0.2156f}, {4.7673f, 0.0f, 0.0f}, 3.452f},  // 68
    {"j_ring_finger_l_c", "j_ring_finger_l_b", 7, {-0.0355f, -0.7183f, -15.8618f}, {3.4519f, 0.0f, 0.0f}, 3.151f},  // 69
    {"j_ring_finger_l_d", "j_ring_finger_l_c", 1, {}, {3.151f, 0.0f, 0.0f}, 1.0f},  // 70
    {"d_ring_finger_l_a", "j_ring_finger_l_a", 0, {}, {}, 1.0f},  // 71
    {"d_ring_finger_l_b", "j_ring_finger_l_b", 0, {}, {}, 1.0f},  // 72
    {"d_ring_finger_l_c", "j_ring_finger_l_c", 0, {}, {}, 1.0f},  // 73
    {"c_little_finger_l", "c_finder_l", 6, {0.0008f, 0.4396f, 0.0379f}, {9.0287f, -3.5036f, -4.6655f}, 1.0f},  // 74
    {"j_little_finger_l_a", "c_little_finger_l", 7, {}, {}, 4.028f},  // 75
    {"j_little_finger_l_b", "j_little_finger_l_a", 7, {0.0016f, -0.3597f, -0.0895f}, {4.0279f, 0.0f, 0.0f}, 2.96f},  // 76
    {"j_little_finger_l_c", "j_little_finger_l_b", 7, {-7.4258f, -1.4029f, -16.6572f}, {2.9598f, 0.0f, 0.0f}, 2.766f},  // 77
    {"j_little_finger_l_d", "j_little_finger_l_c", 1, {}, {2.766f, 0.0f, 0.0f}, 1.0f},  // 78
    {"d_little_finger_l_a", "j_little_finger_l_a", 0, {}, {}, 1.0f},  // 79
    {"d_little_finger_l_b", "j_little_finger_l_b", 0, {}, {}, 1.0f},  // 80
    {"d_little_finger_l_c", "j_little_finger_l_c", 0, {}, {}, 1.0f},  // 81
};
// clang-format on

template <size_t N, size_t... I>
std::array<SkeletonNodeDef, N> BuildNodeTable(const SkeletonNodeRow (&rows)[N], std::index_sequence<I...>) {
    // Expands to one MakeSkeletonNodeDef call per row, in row order, so entry i comes from
    // rows[i]. Building the entries inside the braces means SkeletonNodeDef needs no default
    // constructor.
    return {MakeSkeletonNodeDef(rows[I])...};
}

// Takes N from the row array, so a built table has the size of its count constant. The compiler
// rejects more rows than the count but fills missing ones at the end with default values, so the
// count has to be changed along with the rows.
template <size_t N>
std::array<SkeletonNodeDef, N> BuildNodeTable(const SkeletonNodeRow (&rows)[N]) {
    // The index sequence runs from 0 to N - 1 and selects the overload above; for the 7 spine rows
    // it is 0 to 6.
    return BuildNodeTable(rows, std::make_index_sequence<N>());
}

// Compares names from the first row on, so with a repeated name the earlier row would win. The
// cost grows with the row: t_hara is found at the second comparison, chn_tuma_r_len in the last
// rig row at the 158th. Code that needs a node often should look it up once and keep the index, as
// the follow modes do.
template <size_t N>
int32_t FindNodeRow(const std::array<SkeletonNodeDef, N>& table, const N3DCore::N3DString& name) {
    for (size_t i = 0; i < N; ++i)
        if (table[i].name.Equals(name)) return int32_t(i);
    // A miss is -1 because 0 is a real row, PROTO in the rig table. Callers have to test the sign,
    // not whether the index is zero.
    return -1;
}

} // namespace

// Right and left blocks keep the same order at a fixed distance: arm rows 57 to 71 recur 15 rows
// later and leg rows 87 to 110 recur 24 rows later, so e_te_r is 64 and e_te_l 79. The length rows
// from 140 on put left before right, as with chn_sako_l_len at 140 and chn_sako_r_len at 141. The
// sides are separate data and not exact mirrors: j_mata_r has a z offset of 0.64, j_mata_l one of
// -0.67.
const std::array<SkeletonNodeDef, kRigNodeCount>& RigNodeTable() {
    // A function-local static is built on the first call, once even if several threads arrive
    // together, and so also works when another static object asks for the table during start-up.
    // The entries do not move afterwards, which is why a pointer into the table can be handed out.
    static const auto table = BuildNodeTable(kRigNodeRows);
    return table;
}

// Entry i is node kRigNodeCount + i of the solver: e_sebo_t is entry 3 and node 161.
// FindSkeletonNodeIndex gives the number with the shift already added.
const std::array<SkeletonNodeDef, kSeboNodeCount>& SeboNodeTable() {
    static const auto table = BuildNodeTable(kSeboNodeRows);
    return table;
}

// None of the Find functions below searches these rows, so they report a name such as j_head_a as
// not found; an index into this table must not be mixed with the rig numbering.
const std::array<SkeletonNodeDef, kHeadNodeCount>& HeadNodeTable() {
    static const auto table = BuildNodeTable(kHeadNodeRows);
    return table;
}

// A left hand node stands 41 rows after its right one: j_thumb_r_a is 2 and j_thumb_l_a 43. Left
// rows turn the signs of the x and y angles and of the z offset: (-0.2966, -1.3159, -14.8264) in
// j_thumb_r_c becomes (0.2966, 1.3159, -14.8264) in j_thumb_l_c. In the kind 7 rows the last
// number agrees, to three decimals, with the x offset of the next joint: 9.016 in j_thumb_r_a,
// 9.0162 in j_thumb_r_b. Change the two together.
const std::array<SkeletonNodeDef, kFingerNodeCount>& FingerNodeTable() {
    static const auto table = BuildNodeTable(kFingerNodeRows);
    return table;
}

// Searches the rig rows alone, so a spine name such as j_sebo_b gives -1 although the solver has
// that node; FindSkeletonNodeIndex covers both ranges.
int32_t FindRigNodeIndex(const N3DCore::N3DString& name) { return FindNodeRow(RigNodeTable(), name); }

// The pointer is borrowed from the static table: the caller must not free it, and it stays valid
// for the run. It is null for a name outside the rig rows.
const SkeletonNodeDef* FindRigNodeDef(const N3DCore::N3DString& name) {
    const int32_t index = FindRigNodeIndex(name);
    // The sign is tested before the cast, as -1 turned into size_t would be a huge index.
    return index < 0 ? nullptr : &RigNodeTable()[size_t(index)];
}

// Gives the index in the solver's common numbering, or -1 when neither table has the name. t_hara
// gives 1 from the rig rows; j_sebo_t is row 2 of the spine table and gives 158 + 2 = 160.
int32_t FindSkeletonNodeIndex(const N3DCore::N3DString& name) {
    const int32_t sebo = FindNodeRow(SeboNodeTable(), name);
    // The rig rows are searched only when the spine table has no match. No name stands in both
    // tables, so the order changes no result; if one did, the spine row would win.
    return sebo >= 0 ? kRigNodeCount + sebo : FindRigNodeIndex(name);
}

// Zeros are returned for an unknown name as well as for a node without an offset, such as j_kosi,
// so the result alone does not show whether the node exists; FindRigNodeDef does. Names from the
// spine, head and finger tables count as unknown here.
V3d GetRigNodeOffset(const Zantor::ZTString& name) {
    // The name arrives as a ZTString and is converted first, since the table search takes an
    // N3DString.
    const SkeletonNodeDef* row = FindRigNodeDef(N3DCore::N3DString(name));
    return row ? row->offset : V3d(0.0, 0.0, 0.0);
}

// Treats an unknown name as GetRigNodeOffset does. c_kosi, for one, has 90 in the y place of its
// row, while t_hara has no rotation and gives the same zeros as a miss.
V3d GetRigNodeRotation(const Zantor::ZTString& name) {
    const SkeletonNodeDef* row = FindRigNodeDef(N3DCore::N3DString(name));
    return row ? row->rotation : V3d(0.0, 0.0, 0.0);
}

} // namespace Velkor::RySys
