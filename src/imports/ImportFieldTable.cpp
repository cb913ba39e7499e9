// The field catalogue of every import kind, as the import setup shows it.
// One line a field: kind, field number, caption, alias list and help text,
// separated by tabs, in field order. The texts are the ones users have always
// seen in the setup, slips and all; keep them as they stand. Pieces in
// braces are filled in when a kind is loaded:
//   {LaborWord}            the shop's word for labour
//   {ChequeWord}           "Check" for a shop in the United States, else "Cheque"
//   {OtherPaymentMethod}   the shop's caption for the other payment method
//   {Module:Name}          the shop's caption for the module Name
//   {MoneyMin} {MoneyMax}  the money range in the money number format
//   {MoneyPlain}           the largest amount as plain regional text
//   {Number:n}             the whole number n in the decimal-places format
//   {Statuses}             the statuses a status field takes
#include "imports/ImportFieldTable.h"

namespace importfields {

// Supplies the whole catalogue as one text, built on the first call and shared by later ones. The
// raw literal keeps tabs and line breaks as typed, so an editor that turns tabs into spaces would
// break the columns. Its reader has to pass over blank lines and the "#" headings, and split at
// tabs before splitting aliases at "|", since some help texts contain that sign. Alias order
// matters: field matching tries first aliases before all others. Field numbers start at 1 in each
// kind; kind numbers have a gap, as 27 follows 25.
QString Table() {
  // clang-format off
  static const QString table = QString::fromUtf8(R"TABLE(
# 0 New Repair Orders
0	1	Repair Order Number	Repair Order Number|Repair Number|Order Number|Repair No|Order No|RO Number|RO No	Repair Order Number is a number from 0 to 99999999.
0	2	Business Location	Business Location|Location|Loc	Business Location is a text string of up to 20 characters.
0	3	Status	Status	Status is a 1- or 2-character text string with a specific set of acceptable values. Acceptable text strings are{Statuses}.
0	4	Customer Number	Customer Number|Customer No|Cust No	Customer Number is a customer number from 0 to 9999999 or an alphanumeric customer quick code of up to 7 characters. The customer record must already exist. A customer number of 0 means a miscellaneous customer.
0	5	Customer Name*	Customer Name|Cust Name|Name	Customer Name is a text string of up to 70 characters. It is a required field and may not be empty.
0	6	Contact Name	Contact Name|Cont	Contact Name is a text string of up to 32 characters.
0	7	Address Line 1	Address Line 1|Address 1|Addr 1|Address|Addr	Address Line 1 is a text string of up to 40 characters.
0	8	Address Line 2	Address Line 2|Address 2|Addr 2	Address Line 2 is a text string of up to 40 characters.
0	9	City	City	City is a text string of up to 32 characters.
0	10	Province/State	State|Province|Stat|Prov|County	Province/State is a text string of up to 32 characters.
0	11	Postal/Zip Code	Zip Code|Postal Code|Zip|Post	Postal/Zip Code is a text string of up to 10 characters.
0	12	Country	Country|Ctry	Country is a text string of up to 43 characters.
0	13	Business Phone	Business Phone|Bus|Work|Phone	Business Phone is a text string of up to 23 characters.
0	14	Home Phone	Home Phone|Home	Home Phone is a text string of up to 23 characters.
0	15	Mobile Phone	Mobile Phone|Mobile|Cel	Mobile Phone is a text string of up to 23 characters.
0	16	Fax	Fax	Fax is a text string of up to 23 characters.
0	17	Email	Email	E-mail is a text string of up to 200 characters.
0	18	Advertising	Advertising|Adv	Advertising is a text string of up to 20 characters.
0	19	Ship Via	Ship Via|Via	Ship Via is a text string of up to 40 characters.
0	20	Tracking Code	Tracking Code|Track	Tracking Code is a text string of up to 30 characters.
0	21	Reference 1	Reference 1|Ref 1|Reference|Ref	Reference 1 is a text string of up to 30 characters.
0	22	Reference 2	Reference 2|Ref 2	Reference 2 is a text string of up to 30 characters.
0	23	Reference 3	Reference 3|Ref 3	Reference 3 is a text string of up to 30 characters.
0	24	Reference 4	Reference 4|Ref 4	Reference 4 is a text string of up to 30 characters.
0	25	Make*	Make	Make is a text string of up to 30 characters. It is a required field and may not be empty.
0	26	Model	Model	Model is a text string of up to 40 characters.
0	27	Description	Description|Desc	Description is a text string of up to 60 characters.
0	28	Category	Category|Ctgy	Category is a text string of up to 20 characters.
0	29	Serial Number	Serial Number|Serial No|Ser No	Serial Number is a text string of up to 40 characters.
0	30	Condition	Condition|Cond	Condition is a text string of up to 20 characters.
0	31	Storage Bin	Storage Bin|Bin	Storage Bin is a text string of up to 20 characters.
0	32	Accessory 1	Accessory 1|Acc 1	Accessory 1 is a logical Yes or No field.
0	33	Accessory 2	Accessory 2|Acc 2	Accessory 2 is a logical Yes or No field.
0	34	Accessory 3	Accessory 3|Acc 3	Accessory 3 is a logical Yes or No field.
0	35	Accessory 4	Accessory 4|Acc 4	Accessory 4 is a logical Yes or No field.
0	36	Accessory 5	Accessory 5|Acc 5	Accessory 5 is a logical Yes or No field.
0	37	Accessory 6	Accessory 6|Acc 6	Accessory 6 is a logical Yes or No field.
0	38	Accessory 7	Accessory 7|Acc 7	Accessory 7 is a logical Yes or No field.
0	39	Accessory 8	Accessory 8|Acc 8	Accessory 8 is a logical Yes or No field.
0	40	Accessory 9	Accessory 9|Acc 9	Accessory 9 is a logical Yes or No field.
0	41	Accessory 10	Accessory 10|Acc 10	Accessory 10 is a logical Yes or No field.
0	42	Accessory 11	Accessory 11|Acc 11	Accessory 11 is a logical Yes or No field.
0	43	Accessory 12	Accessory 12|Acc 12	Accessory 12 is a logical Yes or No field.
0	44	Accessory 13	Accessory 13|Acc 13	Accessory 13 is a logical Yes or No field.
0	45	Accessory 14	Accessory 14|Acc 14	Accessory 14 is a logical Yes or No field.
0	46	Accessory 15	Accessory 15|Acc 15	Accessory 15 is a logical Yes or No field.
0	47	Accessory 16	Accessory 16|Acc 16	Accessory 16 is a logical Yes or No field.
0	48	Under Warranty	Under Warranty|Under War|War	Under Warranty is a logical Yes or No field.
0	49	Warranty Plan	Warranty Plan|Warr Plan|War Plan|Plan	Warranty Plan is a text string of up to 20 characters.
0	50	Date Purchased	Date Purchased|Purchased|Purch	Date Purchased is a date value.
0	51	From Location	From Location|From	Purchased From is a text string of up to 50 characters.
0	52	Customer to Bill	Customer to Bill|Billing Customer Number|Billing Customer No|Billing No|Billing Account|Billing Acct|Bill No|Bill Account|Bill Acct|Billing|Bill	Customer to Bill is a customer number from 0 to 9999999 or an alphanumeric customer quick code of up to 7 characters. The customer record must already exist.
0	53	Problem to be Repaired	Problem|Prob	Problem to be Repaired is an unlimited text string.
0	54	Fault Codes	Fault Codes|Fault Code|Fault	Fault Codes is a text string of up to 30 characters.
0	55	Person Received By	Person Received By|Received By|Rcvd By	Person Received By is a text string of up to 15 characters.
0	56	Date Received	Date Received|Date Rcvd|Received|Rcvd	Date Received is a date value.
0	57	Date Requested For	Date Requested For|Req	Date Requested For is a date value.
0	58	Preapproved	Preapproved	Preapproved is a monetary amount from {MoneyMin} to {MoneyMax}.
0	59	Notes to Print	Notes to Print|Public Notes|Public	Notes to Print is an unlimited text string.
0	60	Private Notes	Private Notes|Private|Notes	Private Notes is an unlimited text string.
0	61	Detail Field 1	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	62	Detail Field 2	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	63	Detail Field 3	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	64	Detail Field 4	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	65	Detail Field 5	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	66	Detail Field 6	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	67	Detail Field 7	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	68	Detail Field 8	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	69	Detail Field 9	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	70	Detail Field 10	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	71	Detail Field 11	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	72	Detail Field 12	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	73	Detail Field 13	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	74	Detail Field 14	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	75	Detail Field 15	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	76	Detail Field 16	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	77	Detail Field 17	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	78	Detail Field 18	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	79	Detail Field 19	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.
0	80	Detail Field 20	Detail Field|Detail	Custom Field is a text string Field of up to 120 characters.

# 1 Repair Order Updates
1	1	Repair Order Number*	Repair Order Number|Repair Number|Order Number|Repair No|Order No|RO Number|RO No	Repair Order Number is a number from 1 to 99999999.
1	2	Status	Status	Status is a 1- or 2-character text string with a specific set of acceptable values. Acceptable text strings are{Statuses}.
1	3	Approved Status	Approved Status|Approved	Approved Status is a 1- or 2-character text string with a specific set of acceptable values. Acceptable text strings are{Statuses}.
1	4	Refused Status	Refused Status|Refused	Refused Status is a 1- or 2-character text string with a specific set of acceptable values. Acceptable text strings are{Statuses}.
1	5	Reference 1	Reference 1|Ref 1	Reference 1 is a text string of up to 30 characters.
1	6	Reference 2	Reference 2|Ref 2	Reference 2 is a text string of up to 30 characters.
1	7	Reference 3	Reference 3|Ref 3	Reference 3 is a text string of up to 30 characters.
1	8	Reference 4	Reference 4|Ref 4	Reference 4 is a text string of up to 30 characters.
1	9	Storage Bin	Storage Bin|Bin	Storage Bin is a text string of up to 20 characters.
1	10	Ship Via	Ship Via|Via	Ship Via is a text string of up to 40 characters.
1	11	Tracking Code	Tracking Code|Track	Tracking Code is a text string of up to 30 characters.
1	12	Estimate and Repair Notes	Estimate and Repair Notes|Estimate Notes|Repair Notes	Estimate and Repair Notes is an unlimited text string.
1	13	Date Estimate Approved or Refused	Date Estimate Approved or Refused|Date Estimate Appr|Date Estimate Ref|Date Est Appr|Date Est Ref|Date Appr|Date Ref	Date Estimate Approved or Refused is a date value.
1	14	How Estimate Approved or Refused	How Estimate Approved or Refused|How Estimate Approved|How Estimate Refused|How	How Estimate Approved or Refused is a text string of up to 20 characters.
1	15	Estimated Completion Date	Estimated Completion Date|Completion	Estimated Completion Date is a date value.
1	16	Date Returned to Customer	Date Returned to Customer|Date Ret	Date Returned to Customer is a date value.
1	17	Service Code	Service Code|Serv	Service Code is a text string of up to 30 characters.
1	18	Package Code	Package Code|Pack	Package Code is a text string of up to 10 characters.
1	19	Notes to Print	Notes to Print|Public Notes|Public	Notes to Print is an unlimited text string.
1	20	Private Notes	Private Notes|Private|Notes	Private Notes is an unlimited text string.

# 2 Shipping Updates
2	1	Module	Module|Mod	Module is a text string with a specific set of acceptable values. Acceptable text string values are 'Repair Orders', 'Sales Invoices', 'Credit Notes', and 'Purchase Orders'. The first letter of each acceptable text string value is also acceptable. The Module selected under the Import Options tab is used if no Module is specified.
2	2	Form Numbers (1)*	Form Number 1|Number|No	Form Numbers (1) is a list of numbers from 1 to 99999999 separated by spaces.
2	3	Form Numbers (2)	Form Number 2|Number 2|No 2	Form Numbers (2) is a list of numbers from 1 to 99999999 separated by spaces.
2	4	Form Numbers (3)	Form Number 3|Number 3|No 3	Form Numbers (3) is a list of numbers from 1 to 99999999 separated by spaces.
2	5	Ship Via	Ship Via|Via	Ship Via is a text string of up to 40 characters. The Ship Via selected under the Import Options tab is used if no Ship Via is specified.
2	6	Tracking Code	Tracking Code|Track	Tracking Code is a text string of up to 30 characters.
2	7	Reference 1	Reference 1|Ref 1	Reference 1 is a text string of up to 30 characters.
2	8	Reference 2	Reference 2|Ref 2	Reference 2 is a text string of up to 30 characters.
2	9	Reference 3	Reference 3|Ref 3	Reference 3 is a text string of up to 30 characters.
2	10	Reference 4	Reference 4|Ref 4	Reference 4 is a text string of up to 30 characters.
2	11	Storage Bin	Storage Bin|Bin	Storage Bin is a text string of up to 20 characters.
2	12	Date Sent to Repair Vendor	Date Sent to Repair Vendor|Vend	Date Sent to Repair Vendor is a date value.
2	13	Date Returned to Customer	Date Returned to Customer|Cust	Date Returned to Customer is a date value.
2	14	Notes to Print	Notes to Print|Public Notes|Public	Notes to Print is an unlimited text string.
2	15	Private Notes	Private Notes|Private|Notes	Private Notes is an unlimited text string.

# 3 Invoice Payments
3	1	Invoice Type	Invoice Type|Type	Invoice Type is a text string with a specific set of acceptable values. Acceptable text string values are 'Repair Invoice', 'Sales Invoice', and 'Credit Note'. The first letter of each acceptable text string value is also acceptable. Repair Invoice is used by default if no invoice type is specified.
3	2	Invoice Number*	Invoice Number|Invoice No|Inv Number|Inv No	Invoice Number is an existing invoice number from 0 to 99999999. It is a required field and may not be empty if no reference 1 field is specified.
3	3	Invoice Reference 1*	Invoice Reference 1|Reference 1|Ref 1	Invoice Reference 1 is a text string of up to 30 characters and is a unique Reference 1 field used to identify the invoice if the invoice number is not specified.
3	4	Invoice Reference 2	Invoice Reference 2|Reference 2|Ref 2	Invoice Reference 2 is a text string of up to 30 characters.
3	5	Invoice Reference 3	Invoice Reference 3|Reference 3|Ref 3	Invoice Reference 3 is a text string of up to 30 characters.
3	6	Invoice Reference 4	Invoice Reference 4|Reference 4|Ref 4	Invoice Reference 4 is a text string of up to 30 characters.
3	7	Payment Amount*	Payment Amount|Payment Amt|Pay Amount|Pay Amt|Amount|Amt	Payment Amount is a monetary amount from {MoneyMin} to {MoneyMax}. It is a required field and may not be empty.
3	8	Payment Date	Payment Date|Pay Date|Date	Payment Date is a date value. Today's date is used if no date is specified.
3	9	Payment Method	Payment Method|Pay Method|Meth	Payment Method is a text string with a specific set of acceptable values. Acceptable text string values are 'Cash', '{ChequeWord}', 'Debit', 'Amex', 'Diners Card', 'Discover', 'JCB', 'MasterCard', 'Visa', 'PayPal', 'Credit Note', 'Account', 'Other', and '{OtherPaymentMethod}'. The default payment method from the Options tab is used if no individual payment method is specified.
3	10	Payment Reference	Payment Reference|Payment Ref|Pay Reference|Pay Ref	Payment Reference is a text string of up to 30 characters.
3	11	Notes to Print	Notes to Print|Public Notes|Public	Notes to Print is an unlimited text string.
3	12	Private Notes	Private Notes|Private|Notes	Private Notes is an unlimited text string.

# 4 Advertising Methods
4	1	Advertising Method*	Advertising Method|Adv|Meth|Code	Advertising Method is a unique text string of up to 20 characters. It is a required field and may not be empty.

# 5 Approval/Refusal Methods
5	1	Approval/Refusal Method*	Approval Method|Refusal Method|App|Ref|Meth|Code	Approval/Refusal Method is a unique text string of up to 20 characters. It is a required field and may not be empty.

# 6 Conditions
6	1	Condition*	Condition|Cond|Code	Condition is a unique text string of up to 20 characters. It is a required field and may not be empty.

# 7 Customer Contacts
7	1	Customer Number*	Customer Number|Customer No|Cust No	Customer Number is a customer number from 1 to 9999999 or an alphanumeric customer quick code of up to 7 characters. It is a required field and may not be empty. The customer record must already exist and may not be the miscellaneous customer account (i.e. 0000000). It is a required field and may not be empty.
7	2	Contact Name*	Contact Name|Cont	Contact Name is a text string of up to 32 characters. It is a required field and may not be empty.
7	3	Title	Title|Tit	Title is a text string of up to 32 characters
7	4	Business Phone	Business Phone|Bus|Work|Phone	Business Phone is a text string of up to 23 characters.
7	5	Mobile Phone	Mobile Phone|Mobile|Cel	Mobile Phone is a text string of up to 23 characters.
7	6	Fax	Fax	Fax is a text string of up to 23 characters.
7	7	Email	Email	E-mail is a text string of up to 200 characters.

# 8 Customers
8	1	Customer Number	Customer Number|Customer No|Cust No	Customer Number is a unique number from 0 to 9999999. The number value 0 means to auto-assign the next available sequential customer number.
8	2	Customer Name*	Customer Name|Cust Name|Name	Customer Name is a text string of up to 70 characters. It is a required field and may not be empty.
8	3	Quick Code	Quick Code|Customer Code|Code	Quick Code is a unique alphanumeric text string of up 7 characters. The first character must always be a letter, not a digit.
8	4	Inactive	Inactive|Active	Inactive is a logical Yes or No field.
8	5	Contact Name	Contact Name|Cont	Contact Name is a text string of up to 32 characters.
8	6	Address Line 1	Address Line 1|Address 1|Addr 1|Address|Addr	Address Line 1 is a text string of up to 40 characters.
8	7	Address Line 2	Address Line 2|Address 2|Addr 2	Address Line 2 is a text string of up to 40 characters.
8	8	City	City	City is a text string of up to 32 characters.
8	9	Province/State	State|Province|Stat|Prov|County	Province/State is a text string of up to 32 characters.
8	10	Postal/Zip Code	Zip Code|Postal Code|Zip|Post	Postal/Zip Code is a text string of up to 10 characters.
8	11	Country	Country|Ctry	Country is a text string of up to 43 characters.
8	12	Business Phone	Business Phone|Bus|Work|Phone	Business Phone is a text string of up to 23 characters.
8	13	Home Phone	Home Phone|Home	Home Phone is a text string of up to 23 characters.
8	14	Mobile Phone	Mobile Phone|Mobile|Cel	Mobile Phone is a text string of up to 23 characters.
8	15	Fax	Fax	Fax is a text string of up to 23 characters.
8	16	Email	Email	E-mail is a text string of up to 200 characters.
8	17	Web Site	Web Site|Web|Site	Web Site is a text string of up to 50 characters.
8	18	Billing Customer Number	Billing Customer Number|Billing Customer No|Billing No|Billing Account|Billing Acct|Bill No|Bill Account|Bill Acct	Billing Customer Number is a customer number from 0 to 9999999 or an alphanumeric customer quick code of up to 7 characters. The customer record must already exist. A customer number of 0 means bill to self.
8	19	Customer Since	Customer Since|Since|Start	Customer Since is a date value.
8	20	Discount Rate	Discount Rate|Disc	Discount Rate is a percentage amount from 0.000 to 100.000.
8	21	Credit Limit	Credit Limit|Credit|Limit	Credit Limit is a monetary amount from {MoneyMin} to {MoneyMax}.
8	22	Payment Method	Payment Method|Pay Method	Payment Method is a text string with a specific set of acceptable values. Acceptable text string values are 'Cash', '{ChequeWord}', 'Debit', 'Amex', 'Diners Card', 'Discover', 'JCB', 'MasterCard', 'Visa', 'PayPal', 'Credit Note', 'Account', 'Other', and '{OtherPaymentMethod}'.
8	23	Payment Terms	Payment Terms|Terms	Payment Terms is a number value or text string with a specific set of acceptable values. The number value 0 means C.O.D. Other number values mean the number of days before payment is due. All number values will be rounded up to the next valid payment term. Acceptable text string values are 'COD', and '5Days' through '120Days' in 5-day increments.
8	24	Tax 1 Rate	Tax 1 Rate|Tax Rate 1|Tax 1	Tax 1 Rate is a percentage amount from 0.000 to 100.000 that will default to the tax rules for the corresponding province.
8	25	Tax 1 on Parts	Tax 1 on Parts|Tax 1 Parts|Parts 1	Tax 1 on Parts is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	26	Tax 1 on {LaborWord}	Tax 1 on Labour|Tax 1 on Labor|Labour 1|Labor 1	Tax 1 on {LaborWord} is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	27	Tax 1 on Shipping	Tax 1 on Shipping|Tax 1 Shipping|Shipping 1	Tax 1 on Shipping is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	28	Tax 1 on Handling	Tax 1 on Handling|Tax 1 Handling|Handling 1	Tax 1 on Handling is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	29	Tax 1 on Travel	Tax 1 on Travel|Tax 1 Travel|Travel 1	Tax 1 on Travel is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	30	Round Up Tax 1	Round Up Tax 1|Round Up 1	Round Up Tax 1 is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	31	Tax 2 Rate	Tax 2 Rate|Tax Rate 2|Tax 2	Tax 2 Rate is a percentage amount from 0.000 to 100.000 that will default to the tax rules for the corresponding province. If this tax is to be compounded on tax 1 then this value should be the equivalent compounded rate.
8	32	Compound Tax 2	Compound Tax 2|Compound 2	Compound Tax 2 is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	33	Tax 2 on Parts	Tax 2 on Parts|Tax 2 Parts|Parts 2	Tax 2 on Parts is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	34	Tax 2 on {LaborWord}	Tax 2 on Labour|Tax 2 on Labor|Labour 2|Labor 2	Tax 2 on {LaborWord} is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	35	Tax 2 on Shipping	Tax 2 on Shipping|Tax 2 Shipping|Shipping 2	Tax 2 on Shipping is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	36	Tax 2 on Handling	Tax 2 on Handling|Tax 2 Handling|Handling 2	Tax 2 on Handling is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	37	Tax 2 on Travel	Tax 2 on Travel|Tax 2 Travel|Travel 2	Tax 2 on Travel is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	38	Round Up Tax 2	Round Up Tax 2|Round Up 2	Round Up Tax 2 is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	39	Tax 3 Rate	Tax 3 Rate|Tax Rate 3|Tax 3	Tax 3 Rate is a percentage amount from 0.000 to 100.000 that will default to the tax rules for the corresponding province. If this tax is to be compounded on tax 1 then this value should be the equivalent compounded rate.
8	40	Compound Tax 3	Compound Tax 3|Compound 3	Compound Tax 3 is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	41	Tax 3 on Parts	Tax 3 on Parts|Tax 3 Parts|Parts 3	Tax 3 on Parts is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	42	Tax 3 on {LaborWord}	Tax 3 on Labour|Tax 3 on Labor|Labour 3|Labor 3	Tax 3 on {LaborWord} is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	43	Tax 3 on Shipping	Tax 3 on Shipping|Tax 3 Shipping|Shipping 3	Tax 3 on Shipping is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	44	Tax 3 on Handling	Tax 3 on Handling|Tax 3 Handling|Handling 3	Tax 3 on Handling is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	45	Tax 3 on Travel	Tax 3 on Travel|Tax 3 Travel|Travel 3	Tax 3 on Travel is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	46	Round Up Tax 3	Round Up Tax 3|Round Up 3	Round Up Tax 3 is a logical Yes or No field that will default to the tax rules for the corresponding province.
8	47	Tax Exemption Number	Tax Exemption Number|Exempt	Tax Exemption Number is a text string of up to 20 characters.
8	48	Print Statements	Print Statements|Statement	Print Statements is a logical Yes or No field.
8	49	Others Can Bill	Others Can Bill|Others|Allow	Others Can Bill is a logical Yes or No field.
8	50	Billing Message	Billing Message|Billing Msg|Bill Message|Bill Msg|Message|Msg	Billing Message is a text string with a specific set of acceptable values. Acceptable text string values are 'Message', 'Charges', and 'Template'.
8	51	Reference 1	Reference 1|Ref 1|Reference|Ref	Reference 1 is a text string of up to 30 characters.
8	52	Reference 2	Reference 2|Ref 2	Reference 2 is a text string of up to 30 characters
8	53	Reference 3	Reference 3|Ref 3	Reference 3 is a text string of up to 30 characters
8	54	Reference 4	Reference 4|Ref 4	Reference 4 is a text string of up to 30 characters
8	55	Advertising	Advertising|Adv	Advertising is a text string of up to 20 characters
8	56	Ship Via	Ship Via|Shipping|Ship|Via	Ship Via is a text string of up to 40 characters.
8	57	Warranty Plan	Warranty Plan|War|Plan	Warranty Plan is a text string of up to 20 characters.
8	58	Language	Language|Lang	Language is a text string with a specific set of acceptable values. Acceptable text string values are 'E', 'English', 'F', 'French', 'S', 'Spanish'.
8	59	Package Code	Package Code|Pack	Package Code is a text string of up to 10 characters.
8	60	Service Code Group	Service Code Group|Serv|Group	Service Code Group is a text string of up to 10 characters.
8	61	Inventory Markup Level	Inventory Markup Level|Inv|Markup|Level	Inventory Markup Level is a single character from 'A' to 'E'.
8	62	Notes to Print	Notes to Print|Public Notes|Public3	Notes to Print is an unlimited text string.
8	63	Copy Notes to Print	Copy Notes to Print|Copy Public Notes|Copy Public	Copy Notes to Print is a logical Yes or No field.
8	64	Private Notes	Private Notes|Private|Notes	Private Notes is an unlimited text string.
8	65	Copy Private Notes	Copy Private Notes|Copy Private|Copy Notes	Copy Private Notes is a logical Yes or No field.
8	66	AutoSend Email	AutoSend Email	AutoSend Email is a logical Yes or No field.
8	67	AutoSend Email When Billed To	AutoSend Email When Billed To	AutoSend Email When Billed To is a logical Yes or No field.
8	68	AutoSend Email Report	AutoSend Email Report	AutoSend Email Report is a logical Yes or No field.
8	69	AutoSend Fax	AutoSend Fax	AutoSend Fax is a logical Yes or No field.
8	70	AutoSend Fax When Billed To	AutoSend Fax When Billed To	AutoSend Fax When Billed To is a logical Yes or No field.
8	71	AutoSend Fax Report	AutoSend Fax Report	AutoSend Fax Report is a logical Yes or No field.
8	72	AutoSend SMS	AutoSend SMS	AutoSend SMS is a logical Yes or No field.
8	73	AutoSend SMS When Billed To	AutoSend SMS When Billed To	AutoSend SMS When Billed To is a logical Yes or No field.
8	74	AutoSend Exports	AutoSend Exports	AutoSend Exports is a logical Yes or No field.
8	75	Upload Repair Status	Upload Repair Status	Upload Repair Status is a logical Yes or No field.
8	76	Password	Password	Password is a text string of up to 20 characters.

# 9 Fault Codes
9	1	Make	Make	Make is a text string of up to 30 characters. Each combination of make and fault code must be unique.
9	2	Fault Code*	Fault Code|Code	Fault Code is a text string of up to 6 characters. It is a required field and may not be empty. Each combination of make and fault code must be unique.
9	3	Fault Category	Fault Category|Cat|Ctgy	Fault Category is a text string of up to 20 characters.
9	4	Fault Description	Fault Description|Desc	Fault Description is a text string of up to 80 characters.
9	5	Fault Resolution	Fault Resolutio|Res	Fault Resolution is an unlimited text string.

# 10 Inventory
10	1	Part Number*	Part Number|Part No|Part|Code	Part Number is a text string of up to 30 characters. It may not begin with an asterisk or a percent sign. It is a required field and may not be empty. Each combination of part number and location must be unique.
10	2	Location	Location|Loc	Location is the business location ID of the location to which this inventory item belongs. Any other values will default to 'Shared'. Each combination of part number and location must be unique.
10	3	Share Part Information	Share	Share Part Information is a logical Yes or No field.
10	4	Item Description*	Item Description|Description|Desc|Item	Item Description is a text string of up to 120 characters. Unless in 'Update Only' mode, it is a required field and may not be empty.
10	5	Category	Category|Cat|Ctgy	Category is a text string of up to 20 characters
10	6	Vendor Number 1	Vendor Number 1|Vendor No 1|Vend No 1|Vendor 1|Vend 1|First|Primary	Vendor Number 1 is a vendor number from 0 to 9999999 or an alphanumeric vendor quick code of up to 7 characters. The vendor record must already exist. A vendor number of 0 means a miscellaneous vendor.
10	7	Vendor Part Number 1	Vendor Part Number 1|Vendor Part No 1|Part No 1|Part 1	Vendor Part Number 1 is a text string of up to 30 characters.
10	8	Vendor Number 2	Vendor Number 2|Vendor No 2|Vend No 2|Vendor 2|Vend 2|Second	Vendor Number 2 is a vendor number from 0 to 9999999 or an alphanumeric vendor quick code of up to 7 characters. The vendor record must already exist. A vendor number of 0 means a miscellaneous vendor.
10	9	Vendor Part Number 2	Vendor Part Number 2|Vendor Part No 2|Part No 2|Part 2	Vendor Part Number 2 is a text string of up to 30 characters.
10	10	Vendor Number 3	Vendor Number 3|Vendor No 3|Vend No 3|Vendor 3|Vend 3|Third	Vendor Number 3 is a vendor number from 0 to 9999999 or an alphanumeric vendor quick code of up to 7 characters. The vendor record must already exist. A vendor number of 0 means a miscellaneous vendor.
10	11	Vendor Part Number 3	Vendor Part Number 3|Vendor Part No 3|Part No 3|Part 3	Vendor Part Number 3 is a text string of up to 30 characters.
10	12	Reference 1	Reference 1|Ref 1|Reference|Ref	Reference 1 is a text string of up to 30 characters.
10	13	Reference 2	Reference 2|Ref 2	Reference 2 is a text string of up to 30 characters
10	14	Reference 3	Reference 3|Ref 3	Reference 3 is a text string of up to 30 characters
10	15	Reference 4	Reference 4|Ref 4	Reference 4 is a text string of up to 30 characters
10	16	Make	Make	Make is a text string of up to 30 characters.
10	17	Models	Models|Model	Models is a list of models separated by the vertical bar (|) character up to a total of 5000 characters. Each model can be up to 40 characters. If no vertical bars are included then the single model will be appended to any existing models. If a single model has a leading or trailing vertical bar then it will replace the existing list of models.
10	18	Replacement Part Number	Replacement Part Number|Replacement Part No|Replacement|Repl	Replacement Part Number is a text string of up to 30 characters.
10	19	Previous Purchase Price	Previous Purchase Price|Prev Purchase Price|Prev Purch Price|Previous Buy Price|Previous Price|Prev Buy Price|Prev Price|Previous|Prev	Previous Purchase Price is a monetary amount from {MoneyMin} to {MoneyMax}.
10	20	Last Purchase Price	Last Purchase Price|Last Purch Price|Last Buy Price|Last Price|Last	Last Purchase Price is a monetary amount from {MoneyMin} to {MoneyMax}.
10	21	Average Purchase Price	Average Purchase Price|Average Purch Price|Avg Purchase Price|Avg Purch Price|Average Buy Price|Avg Buy Price|Average Price|Avg Price|Purchase Price|Purch Price|Average|Avg|Cost	Average Purchase Price is a monetary amount from {MoneyMin} to {MoneyMax}.
10	22	Markup Rate A	Markup Rate A|Markup Rate|Markup A|Markup A|Rate A	Markup Rate A is a percentage amount from 0.000 to 9999.999.
10	23	Selling Price A	Selling Price A|Selling Price|Price A|Price	Selling Price A is a monetary amount from {MoneyMin} to {MoneyMax}.
10	24	Markup Rate B	Markup Rate B|Markup B|Rate B	Markup Rate B is a percentage amount from 0.000 to 9999.999.
10	25	Selling Price B	Selling Price B|Price B	Selling Price B is a monetary amount from {MoneyMin} to {MoneyMax}.
10	26	Markup Rate C	Markup Rate C|Markup C|Rate C	Markup Rate C is a percentage amount from 0.000 to 9999.999.
10	27	Selling Price C	Selling Price C|Price C	Selling Price C is a monetary amount from {MoneyMin} to {MoneyMax}.
10	28	Markup Rate D	Markup Rate D|Markup D|Rate D	Markup Rate D is a percentage amount from 0.000 to 9999.999.
10	29	Selling Price D	Selling Price D|Price D	Selling Price D is a monetary amount from {MoneyMin} to {MoneyMax}.
10	30	Markup Rate E	Markup Rate E|Markup E|Rate E	Markup Rate E is a percentage amount from 0.000 to 9999.999.
10	31	Selling Price E	Selling Price E|Price E	Selling Price E is a monetary amount from {MoneyMin} to {MoneyMax}.
10	32	Storage Bin	Storage Bin|Bin	Storage Bin is a text string of up to 20 characters.
10	33	Quantity In Stock	Quantity In Stock|Quantity|Qty|In Stock|Stock	Quantity In Stock is a number from {Number:-99999} to {Number:99999}.
10	34	Minimum Required	Minimum Required|Required|Req	Minimum Required is a number from {Number:0} to {Number:99999}.
10	35	Minimum Order Quantity	Minimum Order Quantity|Order|Ord	Minimum Order Quantity is a number from {Number:0} to {Number:9999}.
10	36	Pick Quantity	Pick Quantity|Pick	Pick Quantity is a number from {Number:0} to {Number:9999}.
10	37	Notes	Notes|Note	Notes is an unlimited text string.

# 11 Inventory Serial Numbers
11	1	Part Number*	Part Number|Part|Code	Part Number is a text string of up to 30 characters. It is a required field and may not be empty.
11	2	Location	Location|Loc	Location is the business location ID of the location to which this inventory item belongs. Any other values will default to 'Shared'.
11	3	Serial Number	Serial Number|Ser	Serial Number is a text string of up to 40 characters. It is a required field and may not be empty.

# 12 Makes and Models
12	1	Make*	Make	Make is a text string of up to 30 characters. It is a required field and may not be empty. Each combination of make and model must be unique.
12	2	Model*	Model	Model is a text string of up to 40 characters. It is a required field, but may be left empty. Each combination of make and model must be unique.
12	3	Category	Category|Cat|Ctgy	Category is a text string of up to 20 characters.
12	4	Description	Description|Desc	Description is a text string of up to 60 characters.
12	5	Parts	Parts|Part	Default Parts charge is a monetary amount from -{MoneyPlain} to {MoneyPlain}.
12	6	{LaborWord}	Labour|Labor|Lab	Default {LaborWord} charge is a monetary amount from -{MoneyPlain} to {MoneyPlain}.
12	7	Shipping	Shipping|Ship	Default Shipping charge is a monetary amount from -{MoneyPlain} to {MoneyPlain}.
12	8	Handling	Handling|Hand	Default Handling charge is a monetary amount from -{MoneyPlain} to {MoneyPlain}.
12	9	Travel	Travel|Trav	Default Travel charge is a monetary amount from -{MoneyPlain} to {MoneyPlain}.
12	10	Replacement Cost - New	Replacement Cost New|Replacement New|Cost New|New Cost|New	Replacement Cost - New is a monetary amount from -{MoneyPlain} to {MoneyPlain}.
12	11	Replacement Cost - Refurbished	Replacement Cost Refurbished|Refurb|Recond	Replacement Cost - Refurbished is a monetary amount from -{MoneyPlain} to {MoneyPlain}.
12	12	Default Storage Bin	Default Storage Bin|Storage Bin|Bin	Default Storage Bin is a text string of up to 20 characters.
12	13	Default Warranty	Default Warranty|Warranty|War	Default Warranty is a number value or text string with a specific set of acceptable values. Number values less than 0 mean to use the system default warranty. The number value 0 means no warranty. Number values less than 30 mean the number of years. Number values of 30 or more mean the number of days. All number values will be rounded up to the next valid warranty period. Acceptable text string values are 'Default', 'None', '30Days', '60Days', '90Days', '100Days', '120Days', '150Days', '180Days', '6Months', '1Year', '18Months', '2Years', '3Years', '4Years', '5Years', '6Years', '7Years', '8Years', '9Years', '10Years', and 'Lifetime'.
12	14	Package Code	Package Code|Pack	Package Code is a text string of up to 10 characters.
12	15	Vendor No.	Vendor Number|Vendor No|Vend|Account|Acct	Vendor Number is a vendor number from 0 to 9999999 or an alphanumeric vendor quick code of up to 7 characters. The vendor record must already exist. A default vendor number of 0 means that there is no default vendor.
12	16	Notes to Repair Vendor	Notes to Repair Vendor|Vendor Notes	Notes to Repair Vendor is an unlimited text string.
12	17	Markup	Markup|Mark	Default Markup is a percentage amount from 0.000 to 1000.000.
12	18	Notes	Notes|Note	Notes is an unlimited text string.
12	19	Copy Notes	Copy Notes|Copy Not	Copy Notes is a logical Yes or No field.
12	20	Copy Attachments	Copy Attachments|Copy Att|Attach	Copy Attachments is a logical Yes or No field.

# 13 Package Codes
13	1	Package Code*	Package Code|Package Code|Pack Code	Package Code is a unique text string of up to 10 characters. It may not include spaces and may not begin with an asterisk or a percent sign. It is a required field and may not be empty.
13	2	Package Description*	Package Description|Package Desc|Pack Desc	Package Description is a text string of up to 40 characters. It is a required field and may not be empty.
13	3	Notes	Notes|Note	Notes is an unlimited text string.
13	4	Make	Make	Make is a text string of up to 30 characters.
13	5	Models	Models|Model	Models is a list of models separated by the vertical bar (|) character up to a total of 2000 characters. Each model can be up to 40 characters. If no vertical bars are included then the single model will be appended to any existing models. If a single model has a leading or trailing vertical bar then it will replace the existing list of models.
13	6	Reset Details	Reset Details|Reset	Reset Details is a logical Yes or No field.
13	7	Code	Code|Part	Code is a text string of up to 30 characters.
13	8	Type	Type	Type is a text string with a specific set of acceptable values. Acceptable text string values are 'Note', 'Parts', '{LaborWord}', 'Shipping', 'Handling', 'Travel', and 'Field'. The first letter of each acceptable text string value is also acceptable.
13	9	Item Description	Item Description|Item Desc|Item|Desc	Item Description is a text string of up to 120 characters.
13	10	Quantity	Quantity|Qty	Quantity is a number from {Number:-99999} to {Number:99999}.
13	11	Unit Price	Unit Price|Price|Prc|Charge|Chg|Amount|Amt	Unit Priceis a monetary amount from {MoneyMin} to {MoneyMax}.

# 14 Repair Steps
14	1	Step*	Step|Code	Step is a unique text string of up to 20 characters. It is a required field and may not be empty.

# 15 Serial Number Notices
15	1	Make	Make	Make is a text string of up to 30 characters.
15	2	Model	Model	Model is a text string of up to 40 characters.
15	3	Serial Number*	Serial Number|Serial No|Ser No|Ser|No	Serial Number is a text string of up to 40 characters. It is a required field and may not be empty.
15	4	End of Range	End of Range|End|Range	End of Range is a text string of up to 40 characters. It must be empty or greater than the starting serial number.
15	5	Category	Category|Cat|Ctgy	Category is a text string of up to 50 characters.
15	6	Notice	Notice|Not	Notice is an unlimited text string.

# 16 Service Codes
16	1	Service Code*	Service Code|Serv Code|Code	Service Code is a text string of up to 30 characters. It may not include spaces and may not begin with an asterisk or a percent sign. It is a required field and may not be empty. Each combination of customer group and service code must be unique.
16	2	Customer Group	Customer Group|Group	Customer Group is a text string of up to 10 characters. Each combination of customer group and service code must be unique.
16	3	Code Type	Code Type|Type	Code Type is a text string with a specific set of acceptable values. Acceptable text string values are 'Note', '{LaborWord}', 'Shipping', 'Handling', 'Travel', and 'Field'. The first letter of each acceptable text string value is also acceptable.
16	4	Category	Category|Cat|Ctgy	Category is a text string of up to 20 characters.
16	5	Description	Description|Desc	Description is a text string of up to 120 characters. One of the description or dropdown fields must not be empty.
16	6	Dropdown	Dropdown|Drop	A list of descriptions for dropdown options separated by the vertical bar (|) character. Each item description can be up to 120 characters. One of the description or dropdown fields must not be empty. If the description field is not empty then this field will be ignored.
16	7	Charge	Charge|Chg|Price|Prc|Amount|Amt	Charge is a monetary amount from {MoneyMin} to {MoneyMax}.
16	8	Notes	Notes|Note	Notes is an unlimited text string.

# 17 Shipping Methods
17	1	Shipping Method*	Shipping Method|Ship|Meth|Code	Shipping Method is a unique text string of up to 20 characters. It is a required field and may not be empty.
17	2	Online Tracking	Online Tracking|Track|Web	Online Tracking is a text string with a specific set of acceptable values. Acceptable text string values are 'None', 'ANC', 'Australia Post', 'Canada Post', 'Canpar', 'City Link', 'CouriersPlease', 'DHL Canada', 'DHL USA', 'FedEx', 'Interlink Express', 'Purolator', 'TNT', 'UPS', and 'USPS'.

# 18 Standard Notes
18	1	Caption*	Caption	Caption is a unique text string of up to 50 characters. It is a required field and may not be empty
18	2	Note*	Note	Note is an unlimited text string.
18	3	Modules*	Modules|Module	Modules is a list of characters representing the various modules for which the standard note applies. Acceptable values are 'C' for {Module:Customers}=, 'D' for {Module:Service Codes}, 'E' for Credit Notes, 'F' for Setup Form Options, 'I' for Inventory, 'K' for {Module:Package Codes}, 'M' for {Module:Makes and Models}, 'N' for {Module:Serial Number Notices}, 'P' for Purchase Orders, 'R' for {Module:Repair Orders}, 'S' for {Module:Sales Invoices}, 'V' for {Module:Vendors}, and 'W' for {Module:Warranty Cards}.

# 19 Technicians
19	1	Technician Initials*	Initials|Init|Tech|ID|Code|Abbr	Technician Initials is a unique text string of up to 15 characters. It is a required field and may not be empty.
19	2	Technician Full Name	Full Name|Name	Technican Full Name is a text string of up to 30 characters.
19	3	Email	Email	E-mail is a text string of up to 200 characters.
19	4	Payment Method	Payment Method|Pay Method|Meth	Payment Method is a text string with a specific set of acceptable values. Acceptable text string values are 'Percent', 'Flat', 'Hourly', and 'All'.
19	5	Parts Commission	Parts Commission|Part	Parts Commission is a percentage amount from 0.000 to 100.000.
19	6	{LaborWord} Commission	Labour Commission|Labor Commission|Labour|Labor|Lab	{LaborWord} Commission is a percentage amount from 0.000 to 100.000.
19	7	Flat Rate	Flat Rate|Flat	Flat Rate is a monetary amount from -{MoneyPlain} to {MoneyPlain}.
19	8	Hourly Rate	Hourly Rate|Hour	Hourly Rate is a monetary amount from -{MoneyPlain} to {MoneyPlain}.

# 20 Vendor Contacts
20	1	Vendor Number*	Vendor Number|Vendor No|Vend No	Vendor Number is a vendor number from 1 to 9999999 or an alphanumeric vendor quick code of up to 7 characters. It is a required field and may not be empty. The vendor record must already exist and may not be the miscellaneous vendor account (i.e. 0000000). It is a required field and may not be empty.
20	2	Contact Name*	Contact Name|Cont	Contact Name is a text string of up to 32 characters. It is a required field and may not be empty.
20	3	Title	Title|Tit	Title is a text string of up to 32 characters
20	4	Business Phone	Business Phone|Bus|Work|Phone	Business Phone is a text string of up to 23 characters.
20	5	Mobile Phone	Mobile Phone|Mobile|Cel	Mobile Phone is a text string of up to 23 characters.
20	6	Fax	Fax	Fax is a text string of up to 23 characters.
20	7	Email	Email	E-mail is a text string of up to 200 characters.

# 21 Vendors
21	1	Vendor Number	Vendor Number|Vendor No|Vend No	Vendor Number is a unique number from 0 to 9999999. The number value 0 means to auto-assign the next available sequential vendor number.
21	2	Vendor Name*	Vendor Name|Vend Name|Name	Vendor Name is a text string of up to 70 characters. It is a required field and may not be empty.
21	3	Vendor Account	Vendor Account|Vendor Acct|Vend Account|Vend Acct|Account|Acct	Vendor Account is a text string of up to 30 characters.
21	4	Quick Code	Quick Code|Vendor Code|Code	Quick Code is a unique alphanumeric text string of up 7 characters. The first character must always be a letter, not a digit.
21	5	Inactive	Inactive|Active	Inactive is a logical Yes or No field.
21	6	Contact Name	Contact Name|Cont	Contact Name is a text string of up to 32 characters.
21	7	Address Line 1	Address Line 1|Address 1|Addr 1|Address|Addr	Address Line 1 is a text string of up to 40 characters.
21	8	Address Line 2	Address Line 2|Address 2|Addr 2	Address Line 2 is a text string of up to 40 characters.
21	9	City	City	City is a text string of up to 32 characters.
21	10	Province/State	State|Province|Stat|Prov|County	Province/State is a text string of up to 32 characters.
21	11	Postal/Zip Code	Zip Code|Postal Code|Zip|Post	Postal/Zip Code is a text string of up to 10 characters.
21	12	Country	Country|Ctry	Country is a text string of up to 43 characters.
21	13	Business Phone	Business Phone|Bus|Work|Phone	Business Phone is a text string of up to 23 characters.
21	14	Toll Free Phone	Toll Free Phone|Toll	Toll-Free Phone is a text string of up to 23 characters.
21	15	Fax	Fax	Fax is a text string of up to 23 characters.
21	16	Email	Email	E-mail is a text string of up to 200 characters.
21	17	Web Site	Web Site|Web|Site	Web Site is a text string of up to 50 characters.
21	18	Reference 1	Reference 1|Ref 1|Reference|Ref	Reference 1 is a text string of up to 30 characters.
21	19	Reference 2	Reference 2|Ref 2	Reference 2 is a text string of up to 30 characters.
21	20	Reference 3	Reference 3|Ref 3	Reference 3 is a text string of up to 30 characters.
21	21	Reference 4	Reference 4|Ref 4	Reference 4 is a text string of up to 30 characters.
21	22	Ship Via	Ship Via|Shipping|Ship|Via	Ship Via is a text string of up to 40 characters.
21	23	Language	Language|Lang	Language is a text string with a specific set of acceptable values. Acceptable text string values are 'E', 'English', 'F', 'French', 'S', 'Spanish'.
21	24	Package Code	Package Code|Pack	Package Code is a text string of up to 10 characters.
21	25	Accept Repairs	Accept Repairs|Repair	Accept Repairs is a logical Yes or No field.
21	26	Accept Purchases	Accept Purchase Orders|Purchase Orders|Purchase Ord|Purch Ord|Purchase|Purch	Accept Purchases is a logical Yes or No field.
21	27	Only One Make	Only One Make|One Make	Only One Make is a logical Yes or No field.
21	28	Default Make	Default Make|Make	Default Make is a text string of up to 30 characters.
21	29	Backorder Days	Backorder Days|Backorder	Backorder Days is a number from 0 to 200.
21	30	Notes to Print	Notes to Print|Public Notes|Public	Notes to Print is an unlimited text string.
21	31	Copy Notes to Print	Copy Notes to Print|Copy Public Notes|Copy Public	Copy Notes to Print is a logical Yes or No field.
21	32	Private Notes	Private Notes|Private|Notes	Private Notes is an unlimited text string.
21	33	Copy Private Notes	Copy Private Notes|Copy Private|Copy Notes	Copy Private Notes is a logical Yes or No field.
21	34	AutoSend Email Report	AutoSend Email Report	AutoSend Email Report is a logical Yes or No field.
21	35	AutoSend Fax Report	AutoSend Fax Report	AutoSend Fax Report is a logical Yes or No field.
21	36	AutoSend Exports	AutoSend Exports	AutoSend Exports is a logical Yes or No field.
21	37	Password	Password	Password is a text string of up to 20 characters.
21	38	Generate Purchase Orders	Generate Purchase Orders|Generate PO	Generate Purchase Orders is a logical Yes or No field.
21	39	Purchase Order Locations	Purchase Order Locations|Locations	Purchase Order Locations is a text string with a specific set of acceptable values. Acceptable text string values are 'Combine' and 'Individual'.

# 22 Warranty Cards
22	1	Make*	Make	Make is a text string of up to 30 characters. It is a required field and may not be empty.
22	2	Model	Model	Model is a text string of up to 40 characters.
22	3	Description	Description|Desc	Description is a text string of up to 60 characters.
22	4	Category	Category|Ctgy	Category is a text string of up to 20 characters.
22	5	Serial Number	Serial Number|Serial No|Ser No	Serial Number is a text string of up to 40 characters.
22	6	Reference 1	Reference 1|Ref 1|Reference|Ref	Reference 1 is a text string of up to 30 characters.
22	7	Reference 2	Reference 2|Ref 2	Reference 2 is a text string of up to 30 characters.
22	8	Reference 3	Reference 3|Ref 3	Reference 3 is a text string of up to 30 characters.
22	9	Reference 4	Reference 4|Ref 4	Reference 4 is a text string of up to 30 characters.
22	10	Customer Number	Customer Number|Customer No|Cust No	Customer Number is a customer number from 0 to 9999999 or an alphanumeric customer quick code of up to 7 characters. The customer record must already exist. A customer number of 0 means a miscellaneous customer.
22	11	Customer Name*	Customer Name|Cust Name|Name	Customer Name is a text string of up to 70 characters. It is a required field and may not be empty.
22	12	Contact Name	Contact Name|Cont	Contact Name is a text string of up to 32 characters.
22	13	Address Line 1	Address Line 1|Address 1|Addr 1|Address|Addr	Address Line 1 is a text string of up to 40 characters.
22	14	Address Line 2	Address Line 2|Address 2|Addr 2	Address Line 2 is a text string of up to 40 characters.
22	15	City	City	City is a text string of up to 32 characters.
22	16	Province/State	State|Province|Stat|Prov|County	Province/State is a text string of up to 32 characters.
22	17	Postal/Zip Code	Zip Code|Postal Code|Zip|Post	Postal/Zip Code is a text string of up to 10 characters.
22	18	Country	Country|Ctry	Country is a text string of up to 43 characters.
22	19	Business Phone	Business Phone|Bus|Work|Phone	Business Phone is a text string of up to 23 characters.
22	20	Home Phone	Home Phone|Home	Home Phone is a text string of up to 23 characters.
22	21	Mobile Phone	Mobile Phone|Mobile|Cel	Mobile Phone is a text string of up to 23 characters.
22	22	Fax	Fax	Fax is a text string of up to 23 characters.
22	23	Email	Email	E-mail is a text string of up to 200 characters.
22	24	Date Purchased	Date Purchased|Purchased|Purch	Date Purchased is a date value.
22	25	From Account	From Account|From Acct	From Account is a customer number from 0 to 9999999 or an alphanumeric customer quick code of up to 7 characters. The customer record must already exist. A customer number of 0 means a miscellaneous customer.
22	26	From Location	From Location|From Loc|Location|Loc	From Location is a text string of up to 50 characters.
22	27	Warranty Plan	Warranty Plan|Warr Plan|War Plan|Plan	Warranty Plan is a text string of up to 20 characters.
22	28	Warranty Period	Warranty Period|Warr Period|War Period|Period	Warranty Period is a number value or text string with a specific set of acceptable values. The number value 0 means no warranty. Number values less than 30 mean the number of years. Number values of 30 or more mean the number of days. All number values will be rounded up to the next valid warranty period. Acceptable text string values are 'None', '30Days', '60Days', '90Days', '100Days', '120Days', '150Days', '180Days', '6Months', '1Year', '18Months', '2Years', '3Years', '4Years', '5Years', '6Years', '7Years', '8Years', '9Years', '10Years', and 'Lifetime'.
22	29	Billing Customer Number	Customer to Bill|Billing Customer Number|Billing Customer No|Billing No|Billing Account|Billing Acct|Bill No|Bill Account|Bill Acct|Billing|Bill	Billing Customer Number is a customer number from 0 to 9999999 or an alphanumeric customer quick code of up to 7 characters. The customer record must already exist. A customer number of 0 means billing is not preassigned.
22	30	Notes to Print	Notes to Print|Public Notes|Public	Notes to Print is an unlimited text string.
22	31	Private Notes	Private Notes|Private|Notes	Private Notes is an unlimited text string.

# 23 Warranty Plans
23	1	Warranty Plan*	Warranty Plan|Plan|Code	Warranty Plan is a unique text string of up to 20 characters. It is a required field and may not be empty.
23	2	Plan Description	Plan Description|Desc	Warranty Plan Description is a text string of up to 80 characters.
23	3	Default Warranty	Default Warranty|Default	Default Warranty is a number value or text string with a specific set of acceptable values. Number values less than 0 mean to use the system default warranty. The number value 0 means no warranty. Number values less than 30 mean the number of years. Number values of 30 or more mean the number of days. All number values will be rounded up to the next valid warranty period. Acceptable text string values are 'Default', 'None', '30Days', '60Days', '90Days', '100Days', '120Days', '150Days', '180Days', '6Months', '1Year', '18Months', '2Years', '3Years', '4Years', '5Years', '6Years', '7Years', '8Years', '9Years', '10Years', and 'Lifetime'.

# 24 Purchase Order Confirmations
24	1	Purchase Order Number*	Purchase Order Number|Purchase Order No|PO Number|PO No	Purchase Order Number is a number from 0 to 99999999.
24	2	Reference 1	Reference 1|Ref 1|Reference|Ref	Reference 1 is a text string of up to 30 characters.
24	3	Reference 2	Reference 2|Ref 2	Reference 2 is a text string of up to 30 characters.
24	4	Reference 3	Reference 3|Ref 3	Reference 3 is a text string of up to 30 characters.
24	5	Reference 4	Reference 4|Ref 4	Reference 4 is a text string of up to 30 characters.
24	6	Part Number	Part Number|Part No|Part	Part Number is a text string of up to 30 characters.
24	7	Price	Price	Price is a monetary amount from {MoneyMin} to {MoneyMax}.
24	8	Valid	Valid	Valid is a logical Yes or No field.

# 25 Repair Order Details
25	1	Link Field	Link Field|Field	Link Field is a text string with a specific set of acceptable values. Acceptable text string values are 'RONo', 'Reference1', 'Reference2', 'Reference3', 'Reference4', and 'SerialNo'. Any other value will default to 'RONo'.
25	2	Link Value*	Link Value|Value|Repair Order Number|Repair Number|Order Number|Repair No|Order No|RO Number|RO No	If the Link Field is 'RONo' then Link Value may be a number from 1 to 99999999. Otherwise Link Value may be a text string of up to 40 characters. It is a required field and may not be empty.
25	3	Customer Number*	Customer Number|Customer No|Cust No	Customer Number is a customer number from 0 to 9999999 or an alphanumeric customer quick code of up to 7 characters. It is a required field and may not be empty. The customer record must already exist and may not be the miscellaneous customer account (i.e. 0000000).
25	4	Code*	Code|Part Number|Part No|Part	Code is a text string of up to 30 characters. It may be an individual part number, service code, or package code, and may not include spaces. It is a required field and may not be empty.
25	5	Code Type	Code Type|Type	Code Type is a text string with a specific set of acceptable values. Acceptable text string values are 'Note', 'Parts', '{LaborWord}', 'Shipping', 'Handling', 'Travel', and 'Field'. The first letter of each acceptable text string value is also acceptable.
25	6	Inventory Location	Inventory Location|Location|Loc	Inventory Location is the business location ID of the location to which a part number line type belongs. Any other values will default to 'Shared'.
25	7	Description	Description|Desc	Description is a text string of up to 120 characters.
25	8	Quantity	Quantity|Qty	Quantity is a number from {Number:-99999} to {Number:99999}.
25	9	Price	Price|Charge|Chg|Amount|Amt	Price is a monetary amount from {MoneyMin} to {MoneyMax}.
25	10	Repair Step	Repair Step|Step	Repair Step is a text string of up to 20 characters.
25	11	Technician	Technician|Tech	Technician is a text string of up to 15 characters.
25	12	Date	Date	Date is a date value.
25	13	Hours	Hours|Hour	Hours is a number from {Number:-9999} to {Number:99999}.
25	14	Replace Existing Detail	Replace Existing Detail|Replace	Replace Existing Detail is a logical Yes or No field.
25	15	Log Changes to Private Notes	Log Changes to Private Notes|Log	Log Changes to Private Notes is a logical Yes or No field.

# 27 New Sales Invoices
27	1	Sales Invoice Number	Sales Invoice Number|Sales Number|Invoice Number|Sales No|Invoice No|inv Number|Inv No	Sales Invoice Number is a number from 0 to 99999999.
27	2	Business Location	Business Location|Location|Loc	Business Location is a text string of up to 20 characters
27	3	Customer Number	Customer Number|Customer No|Cust No	Customer Number is a customer number from 0 to 9999999 or an alphanumeric customer quick code of up to 7 characters. The customer record must already exist. A customer number of 0 means a miscellaneous customer.
27	4	Customer Name*	Customer Name|Cust Name|Name	Customer Name is a text string of up to 70 characters. It is a required field and may not be empty.
27	5	Contact Name	Contact Name|Cont	Contact Name is a text string of up to 32 characters.
27	6	Address Line 1	Address Line 1|Address 1|Addr 1|Address|Addr	Address Line 1 is a text string of up to 40 characters.
27	7	Address Line 2	Address Line 2|Address 2|Addr 2	Address Line 2 is a text string of up to 40 characters.
27	8	City	City	City is a text string of up to 32 characters.
27	9	Province/State	State|Province|Stat|Prov|County	Province/State is a text string of up to 32 characters.
27	10	Postal/Zip Code	Zip Code|Postal Code|Zip|Post	Postal/Zip Code is a text string of up to 10 characters.
27	11	Country	Country|Ctry	Country is a text string of up to 43 characters.
27	12	Business Phone	Business Phone|Bus|Work|Phone	Business Phone is a text string of up to 23 characters.
27	13	Home Phone	Home Phone|Home	Home Phone is a text string of up to 23 characters.
27	14	Mobile Phone	Mobile Phone|Mobile|Cel	Mobile Phone is a text string of up to 23 characters.
27	15	Fax	Fax	Fax is a text string of up to 23 characters.
27	16	Email	Email	E-mail is a text string of up to 200 characters.
27	17	Advertising	Advertising|Adv	Advertising is a text string of up to 20 characters.
27	18	Ship Via	Ship Via|Via	Ship Via is a text string of up to 40 characters.
27	19	Tracking Code	Tracking Code|Track	Tracking Code is a text string of up to 30 characters.
27	20	Reference 1	Reference 1|Ref 1|Reference|Ref	Reference 1 is a text string of up to 30 characters.
27	21	Reference 2	Reference 2|Ref 2	Reference 2 is a text string of up to 30 characters.
27	22	Reference 3	Reference 3|Ref 3	Reference 3 is a text string of up to 30 characters.
27	23	Reference 4	Reference 4|Ref 4	Reference 4 is a text string of up to 30 characters.
27	24	Customer to Bill	Customer to Bill|Billing Customer Number|Billing Customer No|Billing No|Billing Account|Billing Acct|Bill No|Bill Account|Bill Acct|Billing|Bill	Customer to Bill is a customer number from 0 to 9999999 or an alphanumeric customer quick code of up to 7 characters. The customer record must already exist.
27	25	Salesperson	Salesperson|Person	Salesperson is a text string of up to 15 characters.
27	26	Invoice Date	Invoice Date|Date	Invoice Date is a date value.
27	27	Notes to Print	Notes to Print|Public Notes|Public	Notes to Print is an unlimited text string.
27	28	Private Notes	Private Notes|Private|Notes	Private Notes is an unlimited text string.
27	29	Detail Field 1	Detail Field 1|Detail 1|Detail	Custom Field is a text string Field of up to 120 characters.
27	30	Detail Field 2	Detail Field 2|Detail 2|Detail	Custom Field is a text string Field of up to 120 characters.
27	31	Detail Field 3	Detail Field 3|Detail 3|Detail	Custom Field is a text string Field of up to 120 characters.
27	32	Detail Field 4	Detail Field 4|Detail 4|Detail	Custom Field is a text string Field of up to 120 characters.
27	33	Detail Field 5	Detail Field 5|Detail 5|Detail	Custom Field is a text string Field of up to 120 characters.
27	34	Detail Field 6	Detail Field 6|Detail 6|Detail	Custom Field is a text string Field of up to 120 characters.
27	35	Detail Field 7	Detail Field 7|Detail 7|Detail	Custom Field is a text string Field of up to 120 characters.
27	36	Detail Field 8	Detail Field 8|Detail 8|Detail	Custom Field is a text string Field of up to 120 characters.
27	37	Detail Field 9	Detail Field 9|Detail 9|Detail	Custom Field is a text string Field of up to 120 characters.
27	38	Detail Field 10	Detail Field 10|Detail 10|Detail	Custom Field is a text string Field of up to 120 characters.
27	39	Detail Field 11	Detail Field 11|Detail 11|Detail	Custom Field is a text string Field of up to 120 characters.
27	40	Detail Field 12	Detail Field 12|Detail 12|Detail	Custom Field is a text string Field of up to 120 characters.
27	41	Detail Field 13	Detail Field 13|Detail 13|Detail	Custom Field is a text string Field of up to 120 characters.
27	42	Detail Field 14	Detail Field 14|Detail 14|Detail	Custom Field is a text string Field of up to 120 characters.
27	43	Detail Field 15	Detail Field 15|Detail 15|Detail	Custom Field is a text string Field of up to 120 characters.
27	44	Detail Field 16	Detail Field 16|Detail 16|Detail	Custom Field is a text string Field of up to 120 characters.
27	45	Detail Field 17	Detail Field 17|Detail 17|Detail	Custom Field is a text string Field of up to 120 characters.
27	46	Detail Field 18	Detail Field 18|Detail 18|Detail	Custom Field is a text string Field of up to 120 characters.
27	47	Detail Field 19	Detail Field 19|Detail 19|Detail	Custom Field is a text string Field of up to 120 characters.
27	48	Detail Field 20	Detail Field 20|Detail 20|Detail	Custom Field is a text string Field of up to 120 characters.
)TABLE");
  // clang-format on
  return table;
}

} // namespace importfields
