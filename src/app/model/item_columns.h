/*
 * Names the columns of the item, preference, modifier category and combo rows. The reader in
 * item_rows.cpp stores these pointers in its cells, so a cell needs the constant itself: a literal
 * of the same spelling may lie at another address. The spellings, odd ones included, must match
 * the names set by the maps in item_option_records.cpp. A name added here also has to be added to
 * kAll by hand.
 */
#pragma once
// The column names of the item tables' rows as the catalogue writes them:
// one address each, so a prepared insert is matched by comparing pointers.

namespace col {
inline constexpr char dishid[] = "dishid";
inline constexpr char cusineid[] = "cusineid";
inline constexpr char dishnmae[] = "dishnmae";
inline constexpr char discription[] = "discription";
inline constexpr char price[] = "price";
inline constexpr char pricewithouttax[] = "pricewithouttax";
// Filled from the dishimage_url member, not from dishimage, and left out of the row when that text
// is blank.
inline constexpr char dishimage[] = "dishimage";
inline constexpr char currrentstock[] = "currrentstock";
inline constexpr char trackstock[] = "trackstock";
inline constexpr char batch_no[] = "batch_no";
inline constexpr char barcode_no[] = "barcode_no";
inline constexpr char parent_id[] = "parent_id";
inline constexpr char attr_size[] = "attr_size";
inline constexpr char attr_color[] = "attr_color";
inline constexpr char brand[] = "brand";
inline constexpr char prodct_no[] = "prodct_no";
inline constexpr char sold_by[] = "sold_by";
inline constexpr char purchase_unit[] = "purchase_unit";
inline constexpr char used_unit[] = "used_unit";
inline constexpr char purchase_unit_id[] = "purchase_unit_id";
inline constexpr char used_unit_id[] = "used_unit_id";
inline constexpr char default_sale_WEIGHT[] = "default_sale_WEIGHT";
// The tax entries as one JSON list text; the cell is left out when the list has no entries.
inline constexpr char tax_data[] = "tax_data";
inline constexpr char tax_amt[] = "tax_amt";
inline constexpr char offer[] = "offer";
inline constexpr char discount[] = "discount";
inline constexpr char hsnno[] = "hsnno";
// Carries the allow_open_price text, "false" when blank; extra2 carries the item type.
inline constexpr char extra1[] = "extra1";
inline constexpr char extra2[] = "extra2";
// Carries the service duration, and price_wt_dis the buffer duration; a missing member gives "0".
inline constexpr char price_dis[] = "price_dis";
inline constexpr char price_wt_dis[] = "price_wt_dis";
inline constexpr char best_selling[] = "best_selling";
// Set only when the colour text starts with '#'.
inline constexpr char clr_code[] = "clr_code";
inline constexpr char open_dish_name[] = "open_dish_name";
inline constexpr char mrp[] = "mrp";
inline constexpr char saving_amt[] = "saving_amt";
inline constexpr char second_dish_name[] = "second_dish_name";
inline constexpr char platform[] = "platform";
inline constexpr char other_price[] = "other_price";
inline constexpr char other_pricewithouttax[] = "other_pricewithouttax";
// "0" only when the member is absent or null: an empty text stays empty here, while other_price
// and other_pricewithouttax turn it into "0".
inline constexpr char other_tax_amt[] = "other_tax_amt";
inline constexpr char other_tax_data[] = "other_tax_data";
inline constexpr char minimum_sale_amt[] = "minimum_sale_amt";
inline constexpr char discountable_item[] = "discountable_item";
inline constexpr char batch_wise_discount[] = "batch_wise_discount";
inline constexpr char qty_slabs[] = "qty_slabs";
inline constexpr char pre_id[] = "pre_id";
inline constexpr char pre_name[] = "pre_name";
inline constexpr char pre_price[] = "pre_price";
inline constexpr char pre_type[] = "pre_type";
// The owning item's id in preference, category and combo rows; the item row's own id is in dishid.
inline constexpr char dish_id[] = "dish_id";
inline constexpr char type[] = "type";
inline constexpr char other_pre_price[] = "other_pre_price";
inline constexpr char var_wise_Addons[] = "var_wise_Addons";
inline constexpr char addons_cat_ids[] = "addons_cat_ids";
inline constexpr char cat_id[] = "cat_id";
inline constexpr char cat_name[] = "cat_name";
// An integer cell, like min_selection; the other category columns are texts.
inline constexpr char modifier_selection[] = "modifier_selection";
inline constexpr char min_selection[] = "min_selection";
// Package contents use these combo columns too.
inline constexpr char combo_id[] = "combo_id";
inline constexpr char combo_name[] = "combo_name";
inline constexpr char combo_qty[] = "combo_qty";
// Every name above, for a record's map read into a bound row.
inline constexpr const char *kAll[] = {dishid, cusineid, dishnmae, discription, price, pricewithouttax, dishimage, currrentstock, trackstock, batch_no, barcode_no, parent_id, attr_size, attr_color, brand, prodct_no, sold_by, purchase_unit, used_unit, purchase_unit_id, used_unit_id, default_sale_WEIGHT, tax_data, tax_amt, offer, discount, hsnno, extra1, extra2, price_dis, price_wt_dis, best_selling, clr_code, open_dish_name, mrp, saving_amt, second_dish_name, platform, other_price, other_pricewithouttax, other_tax_amt, other_tax_data, minimum_sale_amt, discountable_item, batch_wise_discount, qty_slabs, pre_id, pre_name, pre_price, pre_type, dish_id, type, other_pre_price, var_wise_Addons, addons_cat_ids, cat_id, cat_name, modifier_selection, min_selection, combo_id, combo_name, combo_qty};
} // namespace col
